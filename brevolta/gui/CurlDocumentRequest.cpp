#include "CurlDocumentRequest.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace
{
// The body goes into a block sized for the largest document before the
// request starts, so that libcurl's callback neither allocates nor throws.
struct BodyBuffer
{
    explicit BodyBuffer (size_t capacityToUse) : bytes (capacityToUse), capacity (capacityToUse) {}

    juce::HeapBlock<char> bytes;
    const size_t capacity;
    size_t size = 0;
};

size_t appendToBody (char* data, size_t itemSize, size_t itemCount, void* userData)
{
    auto& body = *static_cast<BodyBuffer*> (userData);
    const auto count = itemSize * itemCount;

    // Anything but the count given makes libcurl abandon the transfer.
    if (count > body.capacity - body.size)
        return 0;

    std::memcpy (body.bytes + body.size, data, count);
    body.size += count;
    return count;
}

struct EasyDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};

struct MultiDeleter
{
    void operator() (CURLM* handle) const { curl_multi_cleanup (handle); }
};

// Sets up the request as JUCE's URL stream makes it on this platform: its
// user agent, no signals, the redirect limit, the connection time-out, and
// its low-speed limit (100 bytes per second over the time-out's length).
bool setRequestOptions (CURL* easy, const juce::String& address, const VersionDocumentRequest::Bounds& bounds,
                        BodyBuffer& body)
{
    const auto* info = curl_version_info (CURLVERSION_NOW);
    const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : "");
    const long timeOutSeconds = (bounds.connectionTimeoutMilliseconds + 999) / 1000;

    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long)bounds.maxRedirects) == CURLE_OK &&
           // The document lives on a web server; nothing else is asked, first or after a redirect.
           curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           // A loopback address means this machine; through a proxy it would mean the proxy's.
           curl_easy_setopt (easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long)bounds.connectionTimeoutMilliseconds) ==
               CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeOutSeconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long)bounds.deadlineMilliseconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}
} // namespace

std::optional<juce::MemoryBlock> CurlDocumentRequest::get (const juce::String& address,
                                                           const VersionDocumentRequest::Bounds& bounds,
                                                           UpdateCheckCancellation& cancellation)
{
    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    BodyBuffer received (bounds.maxBodyBytes);

    if (multi == nullptr || easy == nullptr || !setRequestOptions (easy.get(), address, bounds, received))
        return std::nullopt;

    if (curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return std::nullopt;

    auto* multiHandle = multi.get();
    bool completed = false;

    {
        // From here on a cancel wakes the wait below at once.
        const UpdateCheckCancellation::ScopedWakeHook wakeHook (cancellation, [multiHandle]
                                                                { curl_multi_wakeup (multiHandle); });

        if (wakeHook.isActive())
        {
            for (;;)
            {
                int running = 0;

                if (cancellation.isCancelled() || curl_multi_perform (multiHandle, &running) != CURLM_OK)
                    break;

                if (running == 0)
                {
                    int queued = 0;

                    while (const auto* message = curl_multi_info_read (multiHandle, &queued))
                        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
                            completed = message->data.result == CURLE_OK;

                    break;
                }

                // libcurl's own timers (connection time-out, deadline, low
                // speed) end the wait early when they are due.
                if (curl_multi_poll (multiHandle, nullptr, 0, 1000, nullptr) != CURLM_OK)
                    break;
            }
        }
    }

    curl_multi_remove_handle (multiHandle, easy.get());

    if (!completed)
        return std::nullopt;

    return juce::MemoryBlock (received.bytes.get(), received.size);
}
