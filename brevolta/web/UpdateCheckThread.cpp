/*
 * Owns at most one check thread and the cancellation shared with it. cancel() signals without
 * waiting, and the destructor cancels, then joins.
 */
#include "UpdateCheckThread.h"

namespace brevolta
{

UpdateCheckThread::UpdateCheckThread (UpdateCheckResultHandler resultHandler)
    : reportResult (std::move (resultHandler))
{
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Without a started thread there is nothing to cancel or join.
    if (thread == nullptr)
        return;

    cancel();
    thread->join();
}

bool UpdateCheckThread::start (const juce::String& url, const juce::String& productKey,
                               const juce::String& currentVersion)
{
    if (thread != nullptr)
        return false;

    auto newCancellation = std::make_shared<UpdateCheckCancellation>();
    thread.reset (startUpdateCheck (url, productKey, currentVersion, reportResult, newCancellation));

    if (thread == nullptr)
        return false;

    // Kept only once the thread exists, so after a failed start cancel() does nothing and a later
    // start() may try again.
    cancellation = std::move (newCancellation);
    return true;
}

void UpdateCheckThread::cancel()
{
    if (cancellation != nullptr)
        cancellation->cancel();
}

} // namespace brevolta
