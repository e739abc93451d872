#pragma once

#include "DocumentRequestBounds.h"
#include "UpdateCheckCancellation.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace brevolta
{

/** The update check's one request: a GET of the version document's address,
    bounded in time and size, that the check's UpdateCheckCancellation wakes
    and ends at once.

    Every transport behaves alike (DocumentRequestBounds): no extra headers;
    only http and https addresses, first and after each redirect, and only
    https ones once the request has started on https (mayAsk); up to
    maxRedirects redirects followed (any 3xx with a Location), one more fails;
    the body of the final response returned whatever its status. A body longer than maxBodyBytes, a
    whole request longer than deadlineMilliseconds, a cancellation, and a
    connection that takes longer than connectionTimeoutMilliseconds to open or
    stalls for as long all fail it (over libcurl "stalls" means less than 100
    bytes a second; elsewhere the platform's own time-outs judge it).

    Where JUCE's URL stream runs over libcurl (Linux, BSD), the request drives
    libcurl itself (CurlDocumentRequest): JUCE's stream there notices a cancel
    only when its wait on the socket times out, up to a second later, and
    libcurl's resolver keeps a thread that the request must wait for as long
    as the name server is silent. Everywhere else it
    goes through JUCE's URL stream (JuceStreamDocumentRequest), whose cancel()
    closes the platform's handles under a blocked read.
*/
class VersionDocumentRequest
{
public:
    /** The body of the response at the address, or nothing when none arrived
        within the bounds or the request was cancelled. Blocks the calling
        thread for the request's length. */
    static std::optional<juce::MemoryBlock> get (const juce::String& address,
                                                 const DocumentRequestBounds& bounds,
                                                 UpdateCheckCancellation& cancellation);

    /** Whether requests go through JUCE's URL stream now: always where this
        platform has no transport of its own, else while a
        ScopedJuceStreamTransport lives. */
    static bool goesThroughJuceStream();

    /** Tests only: while one lives, requests go through JUCE's URL stream also
        where this platform has a transport of its own, so that both are
        tested on one machine. */
    class ScopedJuceStreamTransport
    {
    public:
        ScopedJuceStreamTransport();
        ~ScopedJuceStreamTransport();

        JUCE_DECLARE_NON_COPYABLE (ScopedJuceStreamTransport)
    };
};

} // namespace brevolta
