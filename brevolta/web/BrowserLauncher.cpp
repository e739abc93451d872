#include "BrowserLauncher.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace brevolta
{

namespace
{
BrowserLauncher::Handler& currentHandler()
{
    static BrowserLauncher::Handler handler;
    return handler;
}

/** Starts xdg-open (found on the PATH) with the address as its one argument,
    and leaves no child of the host's behind.

    xdg-open runs the browser, which may live far longer than the host, or the
    plug-in in it; so xdg-open is started through setsid, which forks when it
    starts as the leader of a process group, as it does here: its parent exits
    at once and its child runs xdg-open in a session of its own, as a child of
    init. The only child of ours is setsid itself, reaped right away; waiting
    for it takes no longer than its fork, and no thread of ours waits for the
    browser. No shell reads the address. */
void startBrowser (const juce::String& address)
{
    std::string addressText = address.toStdString();
    std::string setsidName = "setsid", endOfOptions = "--", browserName = "xdg-open";
    char* arguments[] = {setsidName.data(), endOfOptions.data(), browserName.data(), addressText.data(),
                         nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);

    // Whatever signals the host blocks or ignores, the browser starts with
    // the defaults.
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);

    // A process group of its own, so that setsid forks.
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes,
                              POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The host's open files (its audio device, its sockets) stay with the host.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t intermediate = -1;
    const auto started =
        ::posix_spawnp (&intermediate, arguments[0], &actions, &attributes, arguments, environ) == 0;

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    if (!started)
        return;

    // ECHILD when the host reaps its children itself (or ignores SIGCHLD).
    while (::waitpid (intermediate, nullptr, 0) < 0 && errno == EINTR)
    {
    }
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
    startBrowser (url.toString (true));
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
