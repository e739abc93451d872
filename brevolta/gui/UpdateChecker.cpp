/*
 * Runs one update check on a thread of its own: it fetches a version document through
 * VersionDocumentRequest, checks the root tag against the product key, reads the version and
 * download_url children, and compares that version with the running one. The processor then gets
 * true only if every step succeeded and the fetched version is newer. startUpdateCheck creates the
 * checker and a thread that owns it. While a ScopedUpdateThreadStartFailure exists, that start
 * fails the same way a thread that cannot start would.
 */
#include "UpdateChecker.h"

#include "QvBrevoltaAudioProcessor.h"
#include "VersionDocumentRequest.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <system_error>

//==============================================================================
namespace
{
// The number of live ScopedUpdateThreadStartFailure objects; any count above zero makes
// startUpdateCheck fail.
std::atomic<int> threadStartFailures{0};

// Reads the leading number of one dotted part: text with no leading number gives 0.
int readVersionPart (const juce::String& part)
{
    const auto value = part.getDoubleValue();

    // The text comes from the network: a part beyond int's range is clamped
    // rather than converted out of range.
    if (std::isnan (value))
        return 0;

    return (int)juce::jlimit ((double)INT_MIN, (double)INT_MAX, value);
}

// Searches direct children only, returning the first whose tag matches in any letter case; nested
// elements are never found.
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

// If anything fails or throws, the result stays false, and the processor, when set, is told in
// every case.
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

// Returns 0 with both texts filled in. It returns -1 for no address, no body, a DTD or XML that
// fails to parse; -2 for a wrong root tag; -3 for no version child; -4 for no download_url child.
// On failure neither output is touched.
int UpdateChecker::fetchVersionInfo (juce::String address, juce::String expectedRootName,
                                     juce::String& version, juce::String& downloadUrl)
{
    if (address.isEmpty())
        return -1;

    const auto body = VersionDocumentRequest::get (
        address, {connectionTimeoutMilliseconds, maxRedirects, maxDocumentBytes, requestDeadline},
        *cancellation);

    if (!body.has_value())
        return -1;

    const auto text = juce::String::createStringFromData (body->getData(), (int)body->getSize());

    // JUCE's parser expands the entities that a document's DTD declares, and
    // one that refers to itself overflows the stack. A version document has no
    // DTD, so one with a DTD is no version document.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return -1;

    const auto document = juce::XmlDocument::parse (text);

    if (document == nullptr)
        return -1;

    // The root tag must match exactly, letter case included, unlike the children.
    if (document->getTagName() != expectedRootName)
        return -2;

    const auto* versionElement = findChildIgnoringCase (*document, "version");

    if (versionElement == nullptr)
        return -3;

    const auto* downloadElement = findChildIgnoringCase (*document, "download_url");

    if (downloadElement == nullptr)
        return -4;

    // getAllSubText joins every piece of text inside the element, nested ones included.
    version = versionElement->getAllSubText();
    downloadUrl = downloadElement->getAllSubText();
    return 0;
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

// Compares major, then minor, then patch as numbers. For example, "1.9.0" against "1.10.0"
// compares 9 with 10 and gives true; equal versions give false.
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
        // A forced failure takes the same catch path as a real failure to start.
        if (threadStartFailures > 0)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));

        // When the thread cannot start, the lambda and with it the worker go.
        return new std::thread (
            [checker = std::move (worker)]() mutable
            {
                checker->run();
                // The checker is freed on its own thread once run returns. The returned thread
                // object belongs to the caller.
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
