/*
 * Keeps a cancelled flag and one wake callback under a single lock. cancel() calls the callback
 * while still holding that lock, so detach() waits for a running callback, and no callback runs
 * after its hook ends.
 */
#include "UpdateCheckCancellation.h"

namespace brevolta
{

void UpdateCheckCancellation::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    // The callback runs under the non-recursive lock, so it must not call back into this object.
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

    // Refused once cancelled, so a request that nothing could wake never starts.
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
UpdateCheckCancellation::ScopedWakeHook::ScopedWakeHook (UpdateCheckCancellation& cancellation,
                                                         std::function<void()> wakeRequest)
    : owner (cancellation), active (cancellation.attach (std::move (wakeRequest)))
{
}

UpdateCheckCancellation::ScopedWakeHook::~ScopedWakeHook()
{
    // Only a hook that attached clears the callback.
    if (active)
        owner.detach();
}

} // namespace brevolta
