/*
 * Keeps one atomic peak per output channel slot. peakOf reduces a block to its largest magnitude,
 * storePeak replaces a slot with it, and readAndReset takes the slot and leaves 0.
 */
#include "PeakMeterBank.h"

namespace brevolta
{

PeakMeterBank::PeakMeterBank() noexcept
{
    for (auto& slot : slots)
        slot.store (0.0);
}

double PeakMeterBank::peakOf (const double* samples, int numSamples) noexcept
{
    double largest = 0.0;
    double smallest = 0.0;

    if (samples != nullptr)
    {
        // A sample that is not a number fails both comparisons and is skipped.
        for (int i = 0; i < numSamples; ++i)
        {
            const double sample = samples[i];

            if (sample > largest)
                largest = sample;

            if (sample < smallest)
                smallest = sample;
        }
    }

    // For {0.3, -0.8}, largest is 0.3 and smallest is -0.8, so 0.8 is returned.
    if (smallest < 0.0 && -smallest > largest)
        return -smallest;

    return largest;
}

void PeakMeterBank::storePeak (const double* samples, int numSamples, std::size_t channel) noexcept
{
    if (channel >= numSlots)
        return;

    // The exchange discards any unread previous peak.
    slots[channel].exchange (peakOf (samples, numSamples));
}

double PeakMeterBank::readAndReset (std::size_t channel) noexcept
{
    if (channel >= numSlots)
        return 0.0;

    return slots[channel].exchange (0.0);
}

} // namespace brevolta
