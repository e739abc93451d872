/*
 * Runs one update check. run() passes the test stall, fetches the version document through
 * VersionDocumentRequest with the checker's bounds and shared cancellation, compares versions and
 * reports once. startUpdateCheck moves the checker into a new thread's lambda, or returns nullptr
 * when no thread can start. Two test hooks share process-wide state with checks: a counter that
 * makes thread starts fail, and a stall that checks wait on before their request.
 */
#include "UpdateChecker.h"

#include "VersionDocument.h"
#include "VersionDocumentRequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace brevolta
{

//==============================================================================
namespace
{
// A count rather than a flag, so nested ScopedUpdateThreadStartFailure objects stack; starts fail
// while it is above zero.
std::atomic<int> threadStartFailures{0};

// holding: checks must wait at the stall; reached: a check has arrived there, for
// waitUntilReached.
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

    // With no stall in place, a check passes straight on to its request.
    if (!stall.holding)
        return;

    stall.reached = true;
    stall.changed.notify_all();
    // The wait ends only when holding turns false; the cancellation is not looked at meanwhile.
    stall.changed.wait (guard, [&] { return !stall.holding; });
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

        // Only success leads to a comparison; any other FetchResult leaves the report false.
        if (fetchVersionInfo (url, productKey, version, downloadUrl) == FetchResult::success)
            newerVersionExists = isVersionOlder (currentVersion, version);
    }
    catch (const std::exception&)
    {
        // Nothing may leave the check's thread; a check that could not finish has failed.
        newerVersionExists = false;
    }

    // An empty handler makes a check that reports to nobody.
    if (reportResult)
        reportResult (newerVersionExists);
}

int UpdateChecker::fetchVersionInfo (juce::String address, juce::String expectedRootName,
                                     juce::String& version, juce::String& downloadUrl)
{
    if (address.isEmpty())
        return FetchResult::noDocument;

    // Uses requestDeadline, not the constant, so setRequestDeadline shortens it for tests.
    const auto body = VersionDocumentRequest::get (
        address, {connectionTimeoutMilliseconds, maxRedirects, maxDocumentBytes, requestDeadline},
        *cancellation);

    if (!body.has_value())
        return FetchResult::noDocument;

    // Any server along the redirects may send it: expat reads it, and a DTD
    // or nesting deeper than maxDocumentDepth makes it no version document.
    return VersionDocument::read (body->getData(), body->getSize(), expectedRootName, version, downloadUrl);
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
        // Throws the same error type that a failed std::thread start throws, so the test hook goes
        // through the real failure path.
        if (threadStartFailures > 0)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));

        // When the thread cannot start, the lambda and with it the worker go.
        return new std::thread (
            [checker = std::move (worker)]() mutable
            {
                checker->run();
                // Destroys the checker on its own thread once run() returns, dropping its share of
                // the cancellation before the join.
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
    // Resetting reached makes waitUntilReached see only a check that arrives under this stall.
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
    // False when no check arrived within the time.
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

    // Notifies after the lock is released, waking every stalled check.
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
