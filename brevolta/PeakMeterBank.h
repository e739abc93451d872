#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace brevolta
{

/** Carries the output peak of each of the first 16 output channels from the
    audio thread to the editor's timer. Each slot is an atomic double written
    and read by exchange: a stored peak replaces the previous one (peaks are
    not accumulated between reads), and a read returns it and resets the slot
    to 0, so a peak is read once or replaced by a newer one, never lost to a
    reset that came before it. Channels from 16 on have no slot.
*/
class PeakMeterBank
{
public:
    static constexpr std::size_t numSlots = 16;

    PeakMeterBank() noexcept;

    /** Stores the largest magnitude of the block (infinities included; samples
        that are not numbers are skipped; 0 for an empty block) into the
        channel's slot. Does nothing for a channel without a slot. Allocates
        nothing and never locks: safe on the audio thread. */
    void storePeak (const double* samples, int numSamples, std::size_t channel) noexcept;

    /** The peak stored since the last read, replacing it by 0; 0 for a channel
        without a slot. */
    double readAndReset (std::size_t channel) noexcept;

    /** The largest magnitude in a block, skipping samples that are not numbers. */
    static double peakOf (const double* samples, int numSamples) noexcept;

private:
    std::array<std::atomic<double>, numSlots> slots;

    PeakMeterBank (const PeakMeterBank&) = delete;
    PeakMeterBank& operator= (const PeakMeterBank&) = delete;
};

} // namespace brevolta
