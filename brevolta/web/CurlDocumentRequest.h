#pragma once

#include "DocumentRequestBounds.h"
#include "UpdateCheckCancellation.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace brevolta
{

/** The version document's request over libcurl, where JUCE's own URL stream
    uses libcurl too (Linux, BSD).

    It drives libcurl's multi interface itself rather than through JUCE's
    stream, so that a cancellation wakes its wait at once (curl_multi_wakeup,
    the one libcurl call allowed from another thread). It makes the request as
    JUCE's stream makes it here (user agent, connection time-out, low-speed
    limit, the proxy that the environment names) and adds what the stream
    lacks: the whole-request deadline, the size bound, the limits on the
    addresses asked and no proxy for a loopback address.

    Names are looked up here (HostNameLookup), in the same wait, and handed to
    libcurl as resolved, and it follows redirects itself, looking each new
    host up alike: libcurl's own resolver would run on a thread that the
    request must join, however long a silent name server makes it wait, and
    libcurl is told to look up nothing. So nothing runs on another thread, a
    cancellation ends a lookup at once, and a lookup counts against the
    connection time-out. A host given as an IPv6 address is not reached.
    Reached through VersionDocumentRequest, which holds the bounds' meaning.
*/
class CurlDocumentRequest
{
public:
    static std::optional<juce::MemoryBlock> get (const juce::String& address,
                                                 const DocumentRequestBounds& bounds,
                                                 UpdateCheckCancellation& cancellation);
};

} // namespace brevolta
