#pragma once

#include <juce_core/juce_core.h>

/** The addresses on the maker's web site that the editor uses: the manual and
    the purchases page on the bare domain (which the update notice also
    names), and the version document of the update check on the web host.
    Both host names are build settings (BREVOLTA_MAKER_DOMAIN and
    BREVOLTA_UPDATE_HOST); the paths are fixed.
*/
namespace brevolta::MakerSite
{
/** The bare domain, such as "quorvane.com". */
juce::String getDomain();

/** The web host of the version document, such as "www.quorvane.com"; empty
    in a build whose update check makes no request. */
juce::String getUpdateHost();

/** https://<domain>/assets/files/support/BrevoltaManual.pdf */
juce::URL getManualUrl();

/** https://<domain>/mypurchases */
juce::URL getPurchasesUrl();

/** https://<update host>/version/quorvane_brevolta.xml, or an empty text
    when the build has no update host. */
juce::String getVersionDocumentAddress();
} // namespace brevolta::MakerSite
