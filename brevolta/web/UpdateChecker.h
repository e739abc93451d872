#pragma once

#include "UpdateCheckCancellation.h"
#include "VersionDocument.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <thread>

namespace brevolta
{

/** Told once, on the check's thread, when a check ends: whether the version
    document names a newer version than the running one (false for a check
    that failed or was cancelled). The processor gives one that sets its two
    update flags. It must not throw.
*/
using UpdateCheckResultHandler = std::function<void (bool newerVersionExists)>;

//==============================================================================
/** Asks the maker's web site once, in the background, whether a newer version
    of the plug-in exists, and reports the answer to the handler its owner
    gives.

    It fetches a small XML version document, reads the version it names and
    compares that with the running version. Only run() reports, once, at its
    end: a failed or cancelled check reports "no update".

    The request: GET with no extra headers, at most 5000 ms for each
    connection, at most 5 redirects followed, the HTTP status not looked at
    (any body that arrives is used), at most 64 KiB of body (more fails the
    check) and at most 15 s for the whole request, redirects included; only
    http and https addresses are asked. VersionDocumentRequest makes it, on
    each platform in the way that lets a cancellation wake it at once. An
    empty address fails at once without a request.

    The owner starts it with startUpdateCheck, sharing an
    UpdateCheckCancellation with it; a cancel ends the check within a moment,
    whatever the server or the name server does, but for a step that nothing
    can interrupt (the TLS library loading the system's certificates), so
    whoever must not wait cancels and leaves the join to someone who may
    (UpdateCheckThread).
*/
class UpdateChecker
{
public:
    /** The longest a whole request may take before the check fails. */
    static constexpr int requestDeadlineMilliseconds = 15000;
    static constexpr int connectionTimeoutMilliseconds = 5000;
    static constexpr int maxRedirects = 5;
    /** The largest version document read; a longer body fails the check. */
    static constexpr size_t maxDocumentBytes = 64 * 1024;
    /** The deepest nesting of elements read (the root is at 1, its children
        at 2); a deeper document fails the check. */
    static constexpr int maxDocumentDepth = VersionDocument::maximumDepth;

    /** A null cancellation gives the check one of its own that nobody else
        holds; an empty handler makes a check that reports to nobody. */
    UpdateChecker (juce::String url, juce::String productKey, juce::String currentVersion,
                   UpdateCheckResultHandler reportResult,
                   std::shared_ptr<UpdateCheckCancellation> cancellation = nullptr);

    /** Fetches and compares, then reports whether the document names a
        version above currentVersion. */
    void run();

    /** What fetchVersionInfo returns. */
    struct FetchResult
    {
        /** The version and the download address were read. */
        static constexpr int success = VersionDocument::success;
        /** No response (no server, refused, timed out, cancelled, more than
            maxDocumentBytes, empty address), or it is not an XML document
            (one with a DTD or nested deeper than maxDocumentDepth is not
            taken). */
        static constexpr int noDocument = VersionDocument::noDocument;
        /** The root element is not named productKey (compared with case). */
        static constexpr int otherRootElement = VersionDocument::otherRootElement;
        /** The root has no child "version" (compared without case). */
        static constexpr int noVersion = VersionDocument::noVersion;
        /** The root has a "version" but no child "download_url" (compared
            without case). */
        static constexpr int noDownloadUrl = VersionDocument::noDownloadUrl;
    };

    /** One request and its evaluation: one of FetchResult's values. Fills
        version and downloadUrl only on success. */
    int fetchVersionInfo (juce::String url, juce::String productKey, juce::String& version,
                          juce::String& downloadUrl);

    /** Tests only: a shorter bound on the whole request. */
    void setRequestDeadline (int milliseconds) noexcept { requestDeadline = juce::jmax (1, milliseconds); }

    const juce::String url;
    const juce::String productKey;
    const juce::String currentVersion;
    const UpdateCheckResultHandler reportResult;

private:
    std::shared_ptr<UpdateCheckCancellation> cancellation;
    int requestDeadline = requestDeadlineMilliseconds;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

/** Starts a check on a thread of its own and returns that thread at once;
    the caller owns it and must join it before deleting it (cancel first to
    make the join prompt). The worker belongs to the thread and goes when the
    check ends.

    Returns nullptr when the system cannot start a thread: no check runs and
    nothing is reported, so a later editor may try again.
*/
std::thread* startUpdateCheck (juce::String url, juce::String productKey, juce::String currentVersion,
                               UpdateCheckResultHandler reportResult,
                               std::shared_ptr<UpdateCheckCancellation> cancellation = nullptr);

/** Tests only: while one lives, a check that runs stops before its request
    until release() and heeds no cancellation meanwhile, as in a step that
    nothing can interrupt. */
class ScopedUpdateCheckStall
{
public:
    ScopedUpdateCheckStall();
    /** Releases the check. */
    ~ScopedUpdateCheckStall();

    /** Whether a check has stopped here within the time. */
    bool waitUntilReached (int timeoutMilliseconds);
    void release();

    JUCE_DECLARE_NON_COPYABLE (ScopedUpdateCheckStall)
};

/** Tests only: while one lives, startUpdateCheck cannot start its thread, as
    when the system has none to give (std::system_error). */
class ScopedUpdateThreadStartFailure
{
public:
    ScopedUpdateThreadStartFailure();
    ~ScopedUpdateThreadStartFailure();

    JUCE_DECLARE_NON_COPYABLE (ScopedUpdateThreadStartFailure)
};

} // namespace brevolta
