#pragma once

#include "DocumentRequestBounds.h"
#include "UpdateCheckCancellation.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace brevolta
{

/** The version document's request through JUCE's URL stream (WinINet on
    Windows, the URL loading system on macOS), on every platform where JUCE's
    stream is not built on libcurl.

    The stream follows no redirect itself: each Location is resolved and
    followed here, so that every address asked is checked
    (DocumentRequestBounds::mayAsk) and the redirect limit means the same
    everywhere. The body is read in small
    pieces up to the size bound. A cancellation, and the whole-request
    deadline (watched on a thread of its own), cancel the stream in flight:
    WinINet and the URL loading system then end a blocked read at once (over
    libcurl, as the tests run it here, only when its wait on the socket times
    out, within about a second). The deadline and the cancellation are also
    looked at between the pieces.

    Loopback addresses go through whatever proxy the platform's settings name
    for them: the stream has no say in that. Reached through
    VersionDocumentRequest, which holds the bounds' meaning.
*/
class JuceStreamDocumentRequest
{
public:
    static std::optional<juce::MemoryBlock> get (const juce::String& address,
                                                 const DocumentRequestBounds& bounds,
                                                 UpdateCheckCancellation& cancellation);
};

} // namespace brevolta
