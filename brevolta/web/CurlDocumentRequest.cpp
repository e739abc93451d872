#include "CurlDocumentRequest.h"

#include "HostNameLookup.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace brevolta
{

namespace
{
using Clock = std::chrono::steady_clock;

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

// libcurl looks no name up itself: its resolver runs each lookup on a thread
// that the transfer joins when it goes, however long the name server keeps it.
// Every name a transfer needs is in its CURLOPT_RESOLVE list; a lookup that
// libcurl would start all the same fails the transfer instead.
int refuseLookup (void*, void*, void*)
{
    return 1;
}

struct EasyDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};

struct MultiDeleter
{
    void operator() (CURLM* handle) const { curl_multi_cleanup (handle); }
};

struct UrlDeleter
{
    void operator() (CURLU* handle) const { curl_url_cleanup (handle); }
};

struct ListDeleter
{
    void operator() (curl_slist* list) const { curl_slist_free_all (list); }
};

using List = std::unique_ptr<curl_slist, ListDeleter>;

/** Where a transfer connects: a host and the port on it. */
struct Endpoint
{
    juce::String scheme;
    juce::String host;
    int port = 0;
};

juce::String getPart (CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;

    if (curl_url_get (url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};

    const auto result = juce::String (juce::CharPointer_UTF8 (text));
    curl_free (text);
    return result;
}

/** The scheme, host and port of an address as libcurl reads it; a port
    missing from the address is defaultPort, or the scheme's own when that is
    0. */
std::optional<Endpoint> readEndpoint (const juce::String& address, int defaultPort)
{
    const std::unique_ptr<CURLU, UrlDeleter> url (curl_url());

    if (url == nullptr ||
        curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;

    Endpoint endpoint;
    endpoint.scheme = getPart (url.get(), CURLUPART_SCHEME, 0).toLowerCase();
    endpoint.host = getPart (url.get(), CURLUPART_HOST, 0);
    const auto port = getPart (url.get(), CURLUPART_PORT, defaultPort > 0 ? 0u : (unsigned int)CURLU_DEFAULT_PORT);
    endpoint.port = port.isNotEmpty() ? port.getIntValue() : defaultPort;

    if (endpoint.host.isEmpty() || endpoint.port <= 0)
        return std::nullopt;

    return endpoint;
}

juce::String readEnvironment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String (juce::CharPointer_UTF8 (value)) : juce::String();
}

/** The proxy that libcurl would take from the environment for a scheme,
    chosen as libcurl chooses it: <scheme>_proxy, its upper-case form but for
    http, then all_proxy and ALL_PROXY. Empty for none. */
juce::String proxyFromEnvironment (const juce::String& scheme)
{
    const auto variable = scheme + "_proxy";
    auto proxy = readEnvironment (variable.toRawUTF8());

    if (proxy.isEmpty() && scheme != "http")
        proxy = readEnvironment (variable.toUpperCase().toRawUTF8());

    if (proxy.isEmpty())
        proxy = readEnvironment ("all_proxy");

    if (proxy.isEmpty())
        proxy = readEnvironment ("ALL_PROXY");

    return proxy;
}

bool isLoopbackHost (const juce::String& host)
{
    return host.equalsIgnoreCase ("localhost") || host == "127.0.0.1" || host == "[::1]";
}

bool isIPv4Address (const juce::String& host)
{
    in_addr ignored{};
    return inet_pton (AF_INET, host.toRawUTF8(), &ignored) == 1;
}

/** The one wait of a request, woken at once by a cancellation through
    curl_multi_wakeup: on the transfer's sockets, and on any others given. */
class RequestWait
{
public:
    RequestWait (CURLM* multiToWaitOn, UpdateCheckCancellation& cancellationToHeed, Clock::time_point end)
        : multi (multiToWaitOn), cancellation (cancellationToHeed), deadline (end)
    {
    }

    bool isOver() const { return cancellation.isCancelled() || Clock::now() >= deadline; }

    int millisecondsLeft (Clock::time_point end) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();
        return (int)juce::jlimit<long long> (0, 1000000, left);
    }

    /** The addresses of a host, from a lookup that ends by `end` at the
        latest; empty when it fails, is cancelled or runs out of time. */
    juce::StringArray lookUp (const juce::String& host, Clock::time_point end)
    {
        if (isIPv4Address (host))
            return juce::StringArray (host);

        // libcurl takes no IPv6 address in its list of resolved names, so
        // such a host would have it resolve on a thread; the maker's site is
        // reached by name.
        if (host.startsWithChar ('['))
            return {};

        HostNameLookup lookup (host);

        while (!lookup.isDone())
        {
            if (isOver() || Clock::now() >= end)
                return {};

            const auto sockets = lookup.getWaitSockets();
            std::vector<curl_waitfd> waits;

            for (const auto& socket : sockets)
                waits.push_back ({socket.descriptor,
                                  (short)((socket.forReading ? CURL_WAIT_POLLIN : 0) |
                                          (socket.forWriting ? CURL_WAIT_POLLOUT : 0)),
                                  0});

            const auto timeout = lookup.getMillisecondsToWait (juce::jmin (millisecondsLeft (end), 1000));

            if (curl_multi_poll (multi, waits.data(), (unsigned int)waits.size(), timeout, nullptr) != CURLM_OK)
                return {};

            std::vector<HostNameLookup::WaitSocket> ready;

            for (size_t i = 0; i < waits.size(); ++i)
                if (waits[i].revents != 0)
                    ready.push_back ({sockets[i].descriptor,
                                      (waits[i].revents & (CURL_WAIT_POLLIN | CURL_WAIT_POLLPRI)) != 0,
                                      (waits[i].revents & CURL_WAIT_POLLOUT) != 0});

            lookup.process (ready);
        }

        return lookup.getAddresses();
    }

    /** Runs the transfer until it ends; whether it completed. */
    bool transfer (CURL* easy)
    {
        if (curl_multi_add_handle (multi, easy) != CURLM_OK)
            return false;

        bool completed = false;

        for (;;)
        {
            int running = 0;

            if (cancellation.isCancelled() || curl_multi_perform (multi, &running) != CURLM_OK)
                break;

            if (running == 0)
            {
                int queued = 0;

                while (const auto* message = curl_multi_info_read (multi, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                        completed = message->data.result == CURLE_OK;

                break;
            }

            // libcurl's own timers (connection time-out, deadline, low
            // speed) end the wait early when they are due.
            if (curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }

        curl_multi_remove_handle (multi, easy);
        return completed;
    }

private:
    CURLM* const multi;
    UpdateCheckCancellation& cancellation;
    const Clock::time_point deadline;
};

/** Adds "host:port:address,..." for the endpoint to the list of names that
    libcurl takes as resolved; false when the host has no address in time. */
bool addResolvedName (RequestWait& wait, const Endpoint& endpoint, Clock::time_point end, List& names)
{
    const auto addresses = wait.lookUp (endpoint.host, end);

    if (addresses.isEmpty())
        return false;

    const auto entry = endpoint.host + ":" + juce::String (endpoint.port) + ":" + addresses.joinIntoString (",");
    auto* extended = curl_slist_append (names.get(), entry.toRawUTF8());

    if (extended == nullptr)
        return false;

    names.release();
    names.reset (extended);
    return true;
}

// Sets up one transfer as JUCE's URL stream makes it on this platform: its
// user agent, no signals, the connection time-out, and its low-speed limit
// (100 bytes per second over the time-out's length). Redirects are followed
// by the caller, so that each new host is looked up as the first was.
bool setRequestOptions (CURL* easy, const juce::String& address, bool httpsOnly, const juce::String& proxy,
                        int proxyPort, curl_slist* resolvedNames, int connectionMilliseconds,
                        int remainingMilliseconds, const DocumentRequestBounds& bounds, BodyBuffer& body)
{
    const auto* info = curl_version_info (CURLVERSION_NOW);
    const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : "");
    const long timeOutSeconds = (bounds.connectionTimeoutMilliseconds + 999) / 1000;
    const auto* protocols = httpsOnly ? "https" : "http,https";

    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
           // The proxy that the environment names, as libcurl would take it,
           // but with its name already looked up; none is an empty text.
           curl_easy_setopt (easy, CURLOPT_PROXY, proxy.toRawUTF8()) == CURLE_OK &&
           (proxy.isEmpty() || curl_easy_setopt (easy, CURLOPT_PROXYPORT, (long)proxyPort) == CURLE_OK) &&
           // A loopback address means this machine; through a proxy it would mean the proxy's.
           curl_easy_setopt (easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_RESOLVE, resolvedNames) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_RESOLVER_START_FUNCTION, refuseLookup) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long)juce::jmax (1, connectionMilliseconds)) ==
               CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeOutSeconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long)juce::jmax (1, remainingMilliseconds)) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}

/** What one transfer brought: whether it completed, and where a redirect
    leads (empty for none). */
struct Answer
{
    bool completed = false;
    juce::String location;
};

Answer askOnce (RequestWait& wait, const juce::String& address, bool httpsOnly,
                const DocumentRequestBounds& bounds, Clock::time_point deadline, BodyBuffer& body)
{
    const auto target = readEndpoint (address, 0);

    if (!target.has_value())
        return {};

    // The connection time-out counts from the first lookup, as it does
    // when libcurl looks names up itself.
    const auto connectionEnd =
        juce::jmin (deadline, Clock::now() + std::chrono::milliseconds (bounds.connectionTimeoutMilliseconds));
    List resolvedNames;

    if (!addResolvedName (wait, *target, connectionEnd, resolvedNames))
        return {};

    const auto proxy = isLoopbackHost (target->host) ? juce::String() : proxyFromEnvironment (target->scheme);
    int proxyPort = 0;

    if (proxy.isNotEmpty())
    {
        // libcurl's proxies listen on 1080 unless they say otherwise, or on
        // 443 for a proxy that is itself spoken to over TLS.
        const auto schemed = proxy.contains ("://") ? proxy : "http://" + proxy;
        const auto proxyEndpoint = readEndpoint (schemed, schemed.startsWithIgnoreCase ("https://") ? 443 : 1080);

        if (!proxyEndpoint.has_value() || !addResolvedName (wait, *proxyEndpoint, connectionEnd, resolvedNames))
            return {};

        proxyPort = proxyEndpoint->port;
    }

    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    body.size = 0;

    if (easy == nullptr || wait.isOver() ||
        !setRequestOptions (easy.get(), address, httpsOnly, proxy, proxyPort, resolvedNames.get(),
                            wait.millisecondsLeft (connectionEnd), wait.millisecondsLeft (deadline), bounds,
                            body))
        return {};

    Answer answer;
    answer.completed = wait.transfer (easy.get());

    long status = 0;
    char* location = nullptr;

    if (answer.completed && curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
        status >= 300 && status < 400 &&
        curl_easy_getinfo (easy.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        answer.location = juce::String (juce::CharPointer_UTF8 (location));

    return answer;
}
} // namespace

std::optional<juce::MemoryBlock> CurlDocumentRequest::get (const juce::String& address,
                                                           const DocumentRequestBounds& bounds,
                                                           UpdateCheckCancellation& cancellation)
{
    if (!DocumentRequestBounds::mayAsk (address, address))
        return std::nullopt;

    const auto deadline = Clock::now() + std::chrono::milliseconds (bounds.deadlineMilliseconds);
    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    BodyBuffer received (bounds.maxBodyBytes);

    if (multi == nullptr)
        return std::nullopt;

    auto* multiHandle = multi.get();

    // From here on a cancel wakes the wait at once, in a lookup or a transfer.
    const UpdateCheckCancellation::ScopedWakeHook wakeHook (cancellation, [multiHandle]
                                                            { curl_multi_wakeup (multiHandle); });

    if (!wakeHook.isActive())
        return std::nullopt;

    RequestWait wait (multiHandle, cancellation, deadline);
    const auto httpsOnly = address.startsWithIgnoreCase ("https:");
    auto current = address;

    for (int redirects = 0;; ++redirects)
    {
        const auto answer = askOnce (wait, current, httpsOnly, bounds, deadline, received);

        if (!answer.completed)
            return std::nullopt;

        if (answer.location.isEmpty())
            return juce::MemoryBlock (received.bytes.get(), received.size);

        if (redirects == bounds.maxRedirects || !DocumentRequestBounds::mayAsk (address, answer.location))
            return std::nullopt;

        current = answer.location;
    }
}

} // namespace brevolta
