#pragma once

#include "PeakMeterBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace brevolta
{

/** The editor's output level meter: one vertical bar per output channel, up
    to 16, of 3-pixel segments lit from the bottom, with a red clip mark above
    each bar that stays lit, once the channel has reached full scale, until
    the meter is clicked.

    The owner pushes each channel's peak (linear, 1.0 = full scale) on its
    timer. A channel holds its peak and halves it at every push unless a
    higher one arrives, so that the bar falls about 6 dB per push once the
    sound stops; the held value is shown as one of 28 levels.

    Message thread only.
*/
class VuMeter : public juce::Component
{
public:
    /** One bar for each channel whose peaks the processor keeps. */
    static constexpr int maxChannels = static_cast<int> (brevolta::PeakMeterBank::numSlots);
    static constexpr int numLevels = 28;

    VuMeter();
    ~VuMeter() override;

    /** Sets the number of bars, cut to 16; repaints only when it changes. A
        count of 0 or less draws no bars. */
    void setNumChannels (juce::int64 count);

    /** Feeds one channel's peak: the held value becomes the larger of half
        the held value and the peak, and a held value of 1.0 or more sets the
        channel's clip mark. A NaN peak changes nothing; an infinite one
        counts as full scale. Channels above 15 are ignored. */
    void pushLevel (double peak, juce::uint64 channel);

    /** The level, 0 to 27, that shows a linear value: 27 from -0.1 dB up, 0
        below -75 dB and for NaN, steps of 2 dB from -2 to -24 dB, 3 dB down
        to -60 dB, then -65 and -75 dB. */
    static int levelIndex (double x) noexcept;

    juce::int64 getNumChannels() const noexcept { return numChannels; }
    int getLevel (int channel) const noexcept;
    bool isClipped (int channel) const noexcept;

    /** Clears every channel's clip mark, shown or not. */
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    /** Where the bars start, and how many segment rows each bar draws (levels
        above 27 never light the top ones). */
    static constexpr juce::int64 xOffset = 0;
    static constexpr juce::int64 rows = 40;

    juce::int64 numChannels = 2;
    std::array<double, maxChannels> held{};
    std::array<juce::int64, maxChannels> level{};
    std::array<bool, maxChannels> clip{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

} // namespace brevolta
