#pragma once

#include <functional>
#include <mutex>

namespace brevolta
{

/** Lets the owner of an update check stop it while its request is still in
    flight, from another thread, without waiting for the network.

    The editor and the check's thread share one (std::shared_ptr). cancel()
    wakes the check's request at once, whether it waits for a connection,
    for a silent server or between the bytes of a slow one; the check then
    ends as failed. Cancelling before the request has started makes the
    check end without a request. Any thread; cancel() never blocks on the
    network and may be called any number of times.
*/
class UpdateCheckCancellation
{
public:
    void cancel();
    bool isCancelled() const;

    /** Ties a request in flight to the cancellation: while one lives, cancel()
        calls wakeRequest on the cancelling thread. The call runs under the
        cancellation's lock, so it never overlaps the hook's end and never
        comes after it: what wakeRequest touches may go once the hook has.

        isActive() is false when the check was cancelled before the hook was
        made; wakeRequest is then never called, and the request must not start.
    */
    class ScopedWakeHook
    {
    public:
        ScopedWakeHook (UpdateCheckCancellation& cancellation, std::function<void()> wakeRequest);
        ~ScopedWakeHook();

        bool isActive() const noexcept { return active; }

        ScopedWakeHook (const ScopedWakeHook&) = delete;
        ScopedWakeHook& operator= (const ScopedWakeHook&) = delete;

    private:
        UpdateCheckCancellation& owner;
        const bool active;
    };

private:
    bool attach (std::function<void()> wakeRequest);
    void detach();

    mutable std::mutex lock;
    bool cancelled = false;
    std::function<void()> wake;
};

} // namespace brevolta
