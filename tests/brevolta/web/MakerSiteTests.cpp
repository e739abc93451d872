/*
 * Checks that the maker's web addresses are built on the shared domain and update host, and that
 * BrowserLauncher passes each opened address to the innermost live ScopedHandler. The last test
 * uses ScopedSearchPath to replace PATH with the StubBrowser's search path for its duration. It
 * then opens twenty addresses and checks two things: no child process is left behind, and the stub
 * received every address unchanged, compared as sorted lists.
 */
#include "BrowserLauncher.h"
#include "MakerSite.h"
#include "StubBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace brevolta;

TEST (MakerSiteTest, PagesLieOnTheBareDomainOverHttps)
{
    const auto domain = MakerSite::getDomain();
    ASSERT_TRUE (domain.isNotEmpty());

    // toString (false) leaves out any URL parameters, so only scheme, host and path are compared.
    EXPECT_EQ (MakerSite::getManualUrl().toString (false),
               "https://" + domain + "/assets/files/support/BrevoltaManual.pdf");
    EXPECT_EQ (MakerSite::getPurchasesUrl().toString (false), "https://" + domain + "/mypurchases");
}

TEST (MakerSiteTest, TheVersionDocumentLiesOnTheUpdateHostOrNowhere)
{
    const auto host = MakerSite::getUpdateHost();
    const auto address = MakerSite::getVersionDocumentAddress();

    // With no update host the test requires no version address at all, rather than a scheme and
    // path with an empty host.
    if (host.isEmpty())
        EXPECT_TRUE (address.isEmpty());
    else
        EXPECT_EQ (address, "https://" + host + "/version/quorvane_brevolta.xml");
}

TEST (BrowserLauncherTest, AScopedHandlerSeesEveryAddressAndNestedHandlersUnwind)
{
    std::vector<juce::String> outer, inner;
    {
        // Handlers stack: while second lives it alone receives opens, and after its destruction
        // first receives them again, so "a" and "c" reach outer and only "b" reaches inner.
        const BrowserLauncher::ScopedHandler first ([&] (const juce::URL& url)
                                                    { outer.push_back (url.toString (false)); });
        BrowserLauncher::open (juce::URL ("https://example.invalid/a"));
        {
            const BrowserLauncher::ScopedHandler second ([&] (const juce::URL& url)
                                                         { inner.push_back (url.toString (false)); });
            BrowserLauncher::open (juce::URL ("https://example.invalid/b"));
        }
        BrowserLauncher::open (juce::URL ("https://example.invalid/c"));
    }

    EXPECT_EQ (outer, (std::vector<juce::String>{"https://example.invalid/a", "https://example.invalid/c"}));
    EXPECT_EQ (inner, (std::vector<juce::String>{"https://example.invalid/b"}));
}

namespace
{
/** PATH set for as long as this lives, then put back. */
class ScopedSearchPath
{
public:
    explicit ScopedSearchPath (const juce::String& path)
    {
        // Records whether PATH was set at all, so the destructor can tell "unset it again" from
        // "restore this value".
        if (const char* old = std::getenv ("PATH"))
            previous = old;

        ::setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~ScopedSearchPath()
    {
        // A PATH that was unset before is unset again rather than left as an empty string.
        if (previous.has_value())
            ::setenv ("PATH", previous->c_str(), 1);
        else
            ::unsetenv ("PATH");
    }

private:
    // Empty when PATH was unset at construction; otherwise a copy, since getenv's pointer may not
    // survive setenv.
    std::optional<std::string> previous;
};
} // namespace

TEST (BrowserLauncherTest, OpenedPagesReachTheBrowserAndLeaveNoChildProcess)
{
    const StubBrowser browser;
    // PATH is replaced by the stub's search path for the rest of the test, so the launcher finds
    // the stub by name.
    const ScopedSearchPath path (browser.getSearchPath());
    // Precondition: no children exist yet, so any found later came from the opens below.
    ASSERT_TRUE (childProcessesOf (::getpid()).empty());

    // An address that a shell would read as more than one word, or as a
    // command of its own, reaches the browser as it is.
    const juce::String oddAddress ("https://example.invalid/a b;c$(d)'e\"");

    juce::StringArray expected;

    // The three addresses take turns: i = 0, 3, ..., 18 open the manual (7 times), i = 1, 4, ...,
    // 19 the purchases page (7) and i = 2, 5, ..., 17 the odd address (6).
    for (int i = 0; i < 20; ++i)
    {
        const auto url = i % 3 == 0   ? MakerSite::getManualUrl()
                         : i % 3 == 1 ? MakerSite::getPurchasesUrl()
                                      : juce::URL (oddAddress);
        BrowserLauncher::open (url);
        // toString (true) keeps parameters, the exact form the browser is expected to receive.
        expected.add (url.toString (true));
    }

    // Each stand-in runs for seconds: neither it nor anything that started it
    // may be left as a child of this process, defunct or running.
    const auto children = waitForNoChildProcesses (::getpid(), 1000);
    EXPECT_TRUE (children.empty()) << "child processes left:\n" << describeProcesses (children);

    // Waits up to 20 s for twenty addresses; the test does not fix the order in which they arrive,
    // so both lists are sorted before comparing.
    auto opened = browser.waitForOpenedAddresses (20, 20000);
    opened.sort (false);
    expected.sort (false);
    EXPECT_EQ (opened.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}
