#pragma once

#include "UpdateCheckCancellation.h"
#include "UpdateChecker.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <thread>

namespace brevolta
{

//==============================================================================
/** The thread of a processor's one update check, held by the processor from
    the check's start until the processor goes.

    The editor starts the check when it opens and cancels it when it closes,
    without waiting: a cancel ends the check within a moment, but for a step
    that nothing interrupts (the TLS library loading the system's
    certificates, tens of milliseconds and a few hundred on a loaded machine),
    and a host waits for its editor to close. The thread is joined here
    instead, when the processor goes: by then it has long ended, or ends after
    that one step. No thread of the check outlives its processor, so none
    outlives the module either.

    At most one check per owner: once one has started, start() starts no
    other, also while a cancelled one is still ending. The owner gives the
    handler that its check reports to (the processor's sets its update
    flags).

    start() and cancel() on the message thread; the destructor where the
    processor goes.
*/
class UpdateCheckThread
{
public:
    explicit UpdateCheckThread (UpdateCheckResultHandler reportResult);

    /** Cancels a check still running and waits for its thread. */
    ~UpdateCheckThread();

    /** Starts the check (see startUpdateCheck) unless one has started
        already; false when none could start now (no thread to be had), so a
        later editor may try again. */
    bool start (const juce::String& url, const juce::String& productKey, const juce::String& currentVersion);

    /** Ends a running check as failed, without waiting for it. */
    void cancel();

    bool hasStarted() const noexcept { return thread != nullptr; }

private:
    const UpdateCheckResultHandler reportResult;
    std::unique_ptr<std::thread> thread;
    std::shared_ptr<UpdateCheckCancellation> cancellation;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckThread)
};

} // namespace brevolta
