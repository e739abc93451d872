#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace brevolta
{

/** Opens a web page in the user's default browser. Every page the editor
    opens (the manual, the purchases page) goes through here, so that tests
    can see which address would open without a browser starting.

    Message thread only.
*/
class BrowserLauncher
{
public:
    BrowserLauncher() = delete;

    /** Opens the page; whether a browser started is not reported. */
    static void open (const juce::URL& url);

    using Handler = std::function<void (const juce::URL&)>;

    /** While one of these lives, open() hands every address to its handler
        instead of starting a browser. They nest: the newest one wins, and
        the one before it is back when it goes. */
    class ScopedHandler
    {
    public:
        explicit ScopedHandler (Handler handlerToUse);
        ~ScopedHandler();

        ScopedHandler (const ScopedHandler&) = delete;
        ScopedHandler& operator= (const ScopedHandler&) = delete;

    private:
        Handler previous;
    };
};

} // namespace brevolta
