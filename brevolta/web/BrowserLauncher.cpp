#include "BrowserLauncher.h"

#include <utility>

namespace brevolta
{

namespace
{
BrowserLauncher::Handler& currentHandler()
{
    static BrowserLauncher::Handler handler;
    return handler;
}
} // namespace

void BrowserLauncher::open (const juce::URL& url)
{
    if (auto& handler = currentHandler())
    {
        handler (url);
        return;
    }

    // A browser that cannot be started changes nothing.
    (void)url.launchInDefaultBrowser();
}

BrowserLauncher::ScopedHandler::ScopedHandler (Handler handlerToUse)
    : previous (std::exchange (currentHandler(), std::move (handlerToUse)))
{
}

BrowserLauncher::ScopedHandler::~ScopedHandler()
{
    currentHandler() = std::move (previous);
}

} // namespace brevolta
