/*
 * Sends the update check's GET through one of two transports: the libcurl request where the build
 * compiles it in, and JUCE's URL stream otherwise or while any ScopedJuceStreamTransport lives.
 * The choice is made again at each call to get() from a process-wide atomic counter, which is the
 * file's only shared state. Scopes may nest and may live on a different thread from the requests.
 */
#include "VersionDocumentRequest.h"

#include "JuceStreamDocumentRequest.h"

#include <atomic>
#include <type_traits>

#if BREVOLTA_CURL_DOCUMENT_REQUEST
#include "CurlDocumentRequest.h"
#endif

namespace brevolta
{

// The one place that picks this platform's transport: the build defines
// BREVOLTA_CURL_DOCUMENT_REQUEST where it compiles the libcurl one in.
#if BREVOLTA_CURL_DOCUMENT_REQUEST
using PlatformDocumentRequest = CurlDocumentRequest;
#else
using PlatformDocumentRequest = JuceStreamDocumentRequest;
#endif

namespace
{
// Counts the ScopedJuceStreamTransport objects now alive. It is atomic so that a get() on another
// thread can read it while a test creates or destroys a scope.
std::atomic<int> juceStreamTransportsForced{0};
}

std::optional<juce::MemoryBlock> VersionDocumentRequest::get (const juce::String& address,
                                                              const DocumentRequestBounds& bounds,
                                                              UpdateCheckCancellation& cancellation)
{
    // The counter is read once, before the request starts, so a scope made while a request runs
    // does not move that request to the other transport.
    if (goesThroughJuceStream())
        return JuceStreamDocumentRequest::get (address, bounds, cancellation);

    return PlatformDocumentRequest::get (address, bounds, cancellation);
}

bool VersionDocumentRequest::goesThroughJuceStream()
{
    // A count rather than a flag lets scopes nest: with two alive and one destroyed, the count is
    // 1 and the stream stays forced.
    return std::is_same_v<PlatformDocumentRequest, JuceStreamDocumentRequest> ||
           juceStreamTransportsForced > 0;
}

VersionDocumentRequest::ScopedJuceStreamTransport::ScopedJuceStreamTransport()
{
    ++juceStreamTransportsForced;
}

VersionDocumentRequest::ScopedJuceStreamTransport::~ScopedJuceStreamTransport()
{
    --juceStreamTransportsForced;
}

} // namespace brevolta
