#pragma once

#include "VersionDocumentRequest.h"

/** The version document's request through JUCE's URL stream (WinINet on
    Windows, the URL loading system on macOS), on every platform where JUCE's
    stream is not built on libcurl.

    The stream follows no redirect itself: each Location is resolved and
    followed here, so that every address asked is checked to be http or https
    and the redirect limit means the same everywhere. The body is read in small
    pieces up to the size bound. A cancellation, and the whole-request
    deadline (watched on a thread of its own), cancel the stream in flight,
    which ends a read blocked inside the platform at once; the deadline and the
    cancellation are also looked at between the pieces.

    Loopback addresses go through whatever proxy the platform's settings name
    for them: the stream has no say in that. Reached through
    VersionDocumentRequest, which holds the bounds' meaning.
*/
class JuceStreamDocumentRequest
{
public:
    static std::optional<juce::MemoryBlock> get (const juce::String& address,
                                                 const VersionDocumentRequest::Bounds& bounds,
                                                 UpdateCheckCancellation& cancellation);
};
