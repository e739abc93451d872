/*
 * Builds the maker site's addresses from two host names fixed at build time, each as https on that
 * host with a fixed path.
 */
#include "MakerSite.h"

#include "MakerSiteSettings.h"

namespace brevolta::MakerSite
{
juce::String getDomain()
{
    return BREVOLTA_MAKER_DOMAIN_TEXT;
}

juce::String getUpdateHost()
{
    return BREVOLTA_UPDATE_HOST_TEXT;
}

juce::URL getManualUrl()
{
    return juce::URL ("https://" + getDomain() + "/assets/files/support/BrevoltaManual.pdf");
}

juce::URL getPurchasesUrl()
{
    return juce::URL ("https://" + getDomain() + "/mypurchases");
}

juce::String getVersionDocumentAddress()
{
    const auto host = getUpdateHost();

    // An empty update host gives an empty address, which fetchVersionInfo turns into noDocument
    // without making a request.
    if (host.isEmpty())
        return {};

    return "https://" + host + "/version/quorvane_brevolta.xml";
}
} // namespace brevolta::MakerSite
