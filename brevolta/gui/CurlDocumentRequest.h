#pragma once

#include "VersionDocumentRequest.h"

/** The version document's request over libcurl, where JUCE's own URL stream
    uses libcurl too (Linux, BSD).

    It drives libcurl's multi interface itself rather than through JUCE's
    stream, so that a cancellation wakes its wait at once (curl_multi_wakeup,
    the one libcurl call allowed from another thread). It makes the request as
    JUCE's stream makes it here (user agent, connection time-out, low-speed
    limit) and adds what the stream lacks: the whole-request deadline, the
    size bound, the http/https limit and no proxy for a loopback address.
    Reached through VersionDocumentRequest, which holds the bounds' meaning.
*/
class CurlDocumentRequest
{
public:
    static std::optional<juce::MemoryBlock> get (const juce::String& address,
                                                 const VersionDocumentRequest::Bounds& bounds,
                                                 UpdateCheckCancellation& cancellation);
};
