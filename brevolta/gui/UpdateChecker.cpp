#include "UpdateChecker.h"

#include "QvBrevoltaAudioProcessor.h"

#include <curl/curl.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <cmath>
#include <system_error>

//==============================================================================
void UpdateCheckCancellation::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (wake)
        wake();
}

bool UpdateCheckCancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

bool UpdateCheckCancellation::attach (std::function<void()> wakeRequest)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (cancelled)
        return false;

    wake = std::move (wakeRequest);
    return true;
}

void UpdateCheckCancellation::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    wake = nullptr;
}

//==============================================================================
namespace
{
// The body goes into a block sized for the largest document before the
// request starts, so that libcurl's callback neither allocates nor throws.
struct BodyBuffer
{
    juce::HeapBlock<char> bytes{UpdateChecker::maxDocumentBytes};
    size_t size = 0;
};

size_t appendToBody (char* data, size_t itemSize, size_t itemCount, void* userData)
{
    auto& body = *static_cast<BodyBuffer*> (userData);
    const auto count = itemSize * itemCount;

    // Anything but the count given makes libcurl abandon the transfer.
    if (count > UpdateChecker::maxDocumentBytes - body.size)
        return CURL_WRITEFUNC_ERROR;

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
bool setRequestOptions (CURL* easy, const juce::String& address, int deadlineMilliseconds, BodyBuffer& body)
{
    const auto* info = curl_version_info (CURLVERSION_NOW);
    const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : "");
    const long timeOutSeconds = (UpdateChecker::connectionTimeoutMilliseconds + 999) / 1000;

    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long)UpdateChecker::maxRedirects) == CURLE_OK &&
           // The document lives on a web server; nothing else is asked, first or after a redirect.
           curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           // A loopback address means this machine; through a proxy it would mean the proxy's.
           curl_easy_setopt (easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1") == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS,
                             (long)UpdateChecker::connectionTimeoutMilliseconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeOutSeconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, (long)deadlineMilliseconds) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK &&
           curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}

std::atomic<int> threadStartFailures{0};

int readVersionPart (const juce::String& part)
{
    const auto value = part.getDoubleValue();

    // The text comes from the network: a part beyond int's range is clamped
    // rather than converted out of range.
    if (std::isnan (value))
        return 0;

    return (int)juce::jlimit ((double)INT_MIN, (double)INT_MAX, value);
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}
} // namespace

//==============================================================================
UpdateChecker::UpdateChecker (juce::String urlToAsk, juce::String productKeyToExpect,
                              juce::String runningVersion, QvBrevoltaAudioProcessor* processorToTell,
                              std::shared_ptr<UpdateCheckCancellation> cancellationToHeed)
    : url (std::move (urlToAsk)), productKey (std::move (productKeyToExpect)),
      currentVersion (std::move (runningVersion)), processor (processorToTell),
      cancellation (cancellationToHeed != nullptr ? std::move (cancellationToHeed)
                                                  : std::make_shared<UpdateCheckCancellation>())
{
}

void UpdateChecker::run()
{
    bool newerVersionExists = false;

    try
    {
        juce::String version, downloadUrl;

        if (fetchVersionInfo (url, productKey, version, downloadUrl) == 0)
            newerVersionExists = isVersionOlder (currentVersion, version);
    }
    catch (const std::exception&)
    {
        // Nothing may leave the check's thread; a check that could not finish has failed.
        newerVersionExists = false;
    }

    if (processor != nullptr)
        processor->setUpdateCheckResult (newerVersionExists);
}

int UpdateChecker::fetchVersionInfo (juce::String address, juce::String expectedRootName,
                                     juce::String& version, juce::String& downloadUrl)
{
    juce::MemoryBlock body;

    if (address.isEmpty() || !download (address, body))
        return -1;

    const auto text = juce::String::createStringFromData (body.getData(), (int)body.getSize());

    // JUCE's parser expands the entities that a document's DTD declares, and
    // one that refers to itself overflows the stack. A version document has no
    // DTD, so one with a DTD is no version document.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return -1;

    const auto document = juce::XmlDocument::parse (text);

    if (document == nullptr)
        return -1;

    if (document->getTagName() != expectedRootName)
        return -2;

    const auto* versionElement = findChildIgnoringCase (*document, "version");

    if (versionElement == nullptr)
        return -3;

    const auto* downloadElement = findChildIgnoringCase (*document, "download_url");

    if (downloadElement == nullptr)
        return -4;

    version = versionElement->getAllSubText();
    downloadUrl = downloadElement->getAllSubText();
    return 0;
}

bool UpdateChecker::download (const juce::String& address, juce::MemoryBlock& body)
{
    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    BodyBuffer received;

    if (multi == nullptr || easy == nullptr ||
        !setRequestOptions (easy.get(), address, requestDeadline, received))
        return false;

    if (curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return false;

    // From here on a cancel wakes the wait below at once; curl_multi_wakeup
    // is the one call libcurl allows from another thread.
    auto* multiHandle = multi.get();
    bool completed = false;

    if (cancellation->attach ([multiHandle] { curl_multi_wakeup (multiHandle); }))
    {
        for (;;)
        {
            int running = 0;

            if (cancellation->isCancelled() || curl_multi_perform (multiHandle, &running) != CURLM_OK)
                break;

            if (running == 0)
            {
                int queued = 0;

                while (const auto* message = curl_multi_info_read (multiHandle, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
                        completed = message->data.result == CURLE_OK;

                break;
            }

            // libcurl's own timers (connection time-out, deadline, low speed)
            // end the wait early when they are due.
            if (curl_multi_poll (multiHandle, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }

        cancellation->detach();
    }

    curl_multi_remove_handle (multiHandle, easy.get());

    if (!completed)
        return false;

    body.replaceAll (received.bytes.get(), received.size);
    return true;
}

//==============================================================================
void parseVersion (juce::String text, int& major, int& minor, int& patch)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");

    if (parts.size() < 3)
    {
        major = minor = patch = -1;
        return;
    }

    major = readVersionPart (parts[0]);
    minor = readVersionPart (parts[1]);
    patch = readVersionPart (parts[2]);
}

bool isVersionOlder (juce::String a, juce::String b)
{
    int aMajor, aMinor, aPatch, bMajor, bMinor, bPatch;
    parseVersion (a, aMajor, aMinor, aPatch);
    parseVersion (b, bMajor, bMinor, bPatch);

    if (aMajor != bMajor)
        return aMajor < bMajor;

    if (aMinor != bMinor)
        return aMinor < bMinor;

    return aPatch < bPatch;
}

std::thread* startUpdateCheck (juce::String url, juce::String productKey, juce::String currentVersion,
                               QvBrevoltaAudioProcessor* processor,
                               std::shared_ptr<UpdateCheckCancellation> cancellation)
{
    auto worker =
        std::make_unique<UpdateChecker> (std::move (url), std::move (productKey), std::move (currentVersion),
                                         processor, std::move (cancellation));

    try
    {
        if (threadStartFailures > 0)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));

        // When the thread cannot start, the lambda and with it the worker go.
        return new std::thread (
            [checker = std::move (worker)]() mutable
            {
                checker->run();
                checker.reset();
            });
    }
    catch (const std::system_error&)
    {
        // The editor opens without a check; the host never sees this.
        return nullptr;
    }
}

ScopedUpdateThreadStartFailure::ScopedUpdateThreadStartFailure()
{
    ++threadStartFailures;
}

ScopedUpdateThreadStartFailure::~ScopedUpdateThreadStartFailure()
{
    --threadStartFailures;
}
