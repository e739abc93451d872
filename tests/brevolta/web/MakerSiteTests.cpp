#include "BrowserLauncher.h"
#include "MakerSite.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brevolta;

TEST (MakerSiteTest, PagesLieOnTheBareDomainOverHttps)
{
    const auto domain = MakerSite::getDomain();
    ASSERT_TRUE (domain.isNotEmpty());

    EXPECT_EQ (MakerSite::getManualUrl().toString (false),
               "https://" + domain + "/assets/files/support/BrevoltaManual.pdf");
    EXPECT_EQ (MakerSite::getPurchasesUrl().toString (false), "https://" + domain + "/mypurchases");
}

TEST (MakerSiteTest, TheVersionDocumentLiesOnTheUpdateHostOrNowhere)
{
    const auto host = MakerSite::getUpdateHost();
    const auto address = MakerSite::getVersionDocumentAddress();

    if (host.isEmpty())
        EXPECT_TRUE (address.isEmpty());
    else
        EXPECT_EQ (address, "https://" + host + "/version/quorvane_brevolta.xml");
}

TEST (BrowserLauncherTest, AScopedHandlerSeesEveryAddressAndNestedHandlersUnwind)
{
    std::vector<juce::String> outer, inner;
    {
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
