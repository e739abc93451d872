#include "UpdateChecker.h"

#include "SafeXml.h"
#include "VersionDocumentRequest.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace brevolta
{

//==============================================================================
namespace
{
std::atomic<int> threadStartFailures{0};

struct CheckStall
{
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool reached = false;
};

CheckStall& getCheckStall()
{
    static CheckStall stall;
    return stall;
}

void waitWhileStalled()
{
    auto& stall = getCheckStall();
    std::unique_lock<std::mutex> guard (stall.lock);

    if (!stall.holding)
        return;

    stall.reached = true;
    stall.changed.notify_all();
    stall.changed.wait (guard, [&] { return !stall.holding; });
}

int readVersionPart (const juce::String& part)
{
    // The text comes from the network: only a plain decimal number counts.
    // A double reader would also take infinities, NaN and exponents
    // ("inf.1.1", "1e400.0.0"), which then count as newer than any version.
    auto text = part.getCharPointer();

    while (text.isWhitespace())
        ++text;

    const bool negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    if (!text.isDigit())
        return 0;

    long long value = 0;

    while (text.isDigit())
    {
        // Beyond int's range the part is clamped rather than converted out of range.
        value = juce::jmin (value * 10 + (long long)(*text - '0'), (long long)INT_MAX + 1);
        ++text;
    }

    // What follows the number (a "-beta") does not count, but an exponent
    // makes it no plain number.
    if (*text == 'e' || *text == 'E')
    {
        auto exponent = text + 1;

        if (*exponent == '-' || *exponent == '+')
            ++exponent;

        if (exponent.isDigit())
            return 0;
    }

    return (int)juce::jlimit ((long long)INT_MIN, (long long)INT_MAX, negative ? -value : value);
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
                              juce::String runningVersion, UpdateCheckResultHandler resultHandler,
                              std::shared_ptr<UpdateCheckCancellation> cancellationToHeed)
    : url (std::move (urlToAsk)), productKey (std::move (productKeyToExpect)),
      currentVersion (std::move (runningVersion)), reportResult (std::move (resultHandler)),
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
        waitWhileStalled();

        if (fetchVersionInfo (url, productKey, version, downloadUrl) == FetchResult::success)
            newerVersionExists = isVersionOlder (currentVersion, version);
    }
    catch (const std::exception&)
    {
        // Nothing may leave the check's thread; a check that could not finish has failed.
        newerVersionExists = false;
    }

    if (reportResult)
        reportResult (newerVersionExists);
}

int UpdateChecker::fetchVersionInfo (juce::String address, juce::String expectedRootName,
                                     juce::String& version, juce::String& downloadUrl)
{
    if (address.isEmpty())
        return FetchResult::noDocument;

    const auto body = VersionDocumentRequest::get (
        address, {connectionTimeoutMilliseconds, maxRedirects, maxDocumentBytes, requestDeadline},
        *cancellation);

    if (!body.has_value())
        return FetchResult::noDocument;

    const auto text = juce::String::createStringFromData (body->getData(), (int)body->getSize());

    // Any server along the redirects may send it: a DTD (whose entities JUCE's
    // parser would expand) or nesting deep enough to overflow the stack of
    // this thread makes it no version document.
    const auto document = SafeXml::parse (text, maxDocumentDepth);

    if (document == nullptr)
        return FetchResult::noDocument;

    if (document->getTagName() != expectedRootName)
        return FetchResult::otherRootElement;

    const auto* versionElement = findChildIgnoringCase (*document, "version");

    if (versionElement == nullptr)
        return FetchResult::noVersion;

    const auto* downloadElement = findChildIgnoringCase (*document, "download_url");

    if (downloadElement == nullptr)
        return FetchResult::noDownloadUrl;

    version = versionElement->getAllSubText();
    downloadUrl = downloadElement->getAllSubText();
    return FetchResult::success;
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
                               UpdateCheckResultHandler reportResult,
                               std::shared_ptr<UpdateCheckCancellation> cancellation)
{
    auto worker =
        std::make_unique<UpdateChecker> (std::move (url), std::move (productKey), std::move (currentVersion),
                                         std::move (reportResult), std::move (cancellation));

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

ScopedUpdateCheckStall::ScopedUpdateCheckStall()
{
    auto& stall = getCheckStall();
    const std::lock_guard<std::mutex> guard (stall.lock);
    stall.holding = true;
    stall.reached = false;
}

ScopedUpdateCheckStall::~ScopedUpdateCheckStall()
{
    release();
}

bool ScopedUpdateCheckStall::waitUntilReached (int timeoutMilliseconds)
{
    auto& stall = getCheckStall();
    std::unique_lock<std::mutex> guard (stall.lock);
    return stall.changed.wait_for (guard, std::chrono::milliseconds (timeoutMilliseconds),
                                   [&] { return stall.reached; });
}

void ScopedUpdateCheckStall::release()
{
    auto& stall = getCheckStall();

    {
        const std::lock_guard<std::mutex> guard (stall.lock);
        stall.holding = false;
    }

    stall.changed.notify_all();
}

ScopedUpdateThreadStartFailure::ScopedUpdateThreadStartFailure()
{
    ++threadStartFailures;
}

ScopedUpdateThreadStartFailure::~ScopedUpdateThreadStartFailure()
{
    --threadStartFailures;
}

} // namespace brevolta
