/*
 * Turns per-channel peaks into held levels and clip flags and draws them as bars. pushLevel decays
 * the held value, stores its levelIndex and repaints; paint reads only the stored levels, clip
 * flags and numChannels. Clip flags survive every push and are cleared only by mouseDown.
 */
#include "VuMeter.h"

#include "KeyboardFocus.h"

#include <cmath>

namespace brevolta
{

namespace
{
// Lowest linear value of each level from 26 down to 1 (-2 dB to -75 dB).
constexpr double levelThresholds[] = {
    0.794328235, 0.630957344, 0.501187234, 0.398107171, 0.316227766, 0.251188643, 0.199526231,
    0.158489319, 0.125892541, 0.1,         0.079432823, 0.063095734, 0.044668359, 0.031622777,
    0.022387211, 0.015848932, 0.011220185, 0.007943282, 0.005623413, 0.003981072, 0.002818383,
    0.001995262, 0.001412538, 0.001,       0.00056234,  0.00017783};

constexpr double fullScaleThreshold = 0.988553095; // -0.1 dB
constexpr double silenceThreshold = 0.00017783;    // -75 dB

// The table covers levels 26 down to 1; levels 27 and 0 come from the two thresholds above.
static_assert (std::size (levelThresholds) == VuMeter::numLevels - 2);

const juce::Colour litColour (0xff8dc75du);
const juce::Colour clipColour (0xffce5f52u);
const juce::Colour unlitColour (0xff303030u);
const juce::Colour gapColour (0xff191919u);
} // namespace

VuMeter::VuMeter()
{
    leaveKeyboardFocusAlone (*this);
}

VuMeter::~VuMeter() = default;

void VuMeter::setNumChannels (juce::int64 count)
{
    const auto n = std::min (count, static_cast<juce::int64> (maxChannels));

    if (n != numChannels)
    {
        numChannels = n;
        repaint();
    }
}

void VuMeter::pushLevel (double peak, juce::uint64 channel)
{
    if (channel >= static_cast<juce::uint64> (maxChannels) || std::isnan (peak))
        return;

    // An infinite sample is full scale, not a value that could never decay.
    if (std::isinf (peak))
        peak = 1.0;

    auto& h = held[channel];
    // Held 0.8 and a push of 0.1 give 0.4, which is level 23.
    h = std::max (h * 0.5, peak);
    level[channel] = levelIndex (h);

    // Stricter than level 27, which lights from 0.9886.
    if (h >= 1.0)
        clip[channel] = true;

    repaint();
}

int VuMeter::levelIndex (double x) noexcept
{
    if (x >= fullScaleThreshold)
        return numLevels - 1;

    if (!(x >= silenceThreshold)) // NaN included
        return 0;

    int l = numLevels - 2;

    // Scans from the loudest threshold down: 0.5 misses 0.501187 (level 24) and meets 0.398107,
    // giving 23.
    for (auto threshold : levelThresholds)
    {
        if (x >= threshold)
            return l;

        --l;
    }

    return 1;
}

int VuMeter::getLevel (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, maxChannels) ? static_cast<int> (level[(size_t)channel]) : 0;
}

bool VuMeter::isClipped (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, maxChannels) && clip[(size_t)channel];
}

void VuMeter::mouseDown (const juce::MouseEvent&)
{
    clip.fill (false);
    repaint();
}

void VuMeter::paint (juce::Graphics& g)
{
    const auto width = static_cast<juce::int64> (getWidth());
    const auto height = getHeight();
    const auto n = numChannels;
    // Dividing by at least 1 keeps a count of 0 from dividing by zero.
    const auto column = width / std::max (n, static_cast<juce::int64> (1));
    const auto total = column * n;
    const auto x0 = static_cast<float> (xOffset);
    const auto totalWidth = static_cast<float> (total);

    // Lit everywhere first; the unlit part of each bar is painted over it.
    g.setColour (litColour);
    // The lit area spans y 6 to 124: rows segments of 3 pixels, less the last gap pixel.
    g.fillRect (x0, 6.0f, totalWidth, static_cast<float> (3 * rows - 1));

    g.setColour (clipColour);
    g.fillRect (x0, 0.0f, totalWidth, 2.0f);

    g.setColour (unlitColour);

    for (juce::int64 i = 0; i < n; ++i)
    {
        const bool clipped = clip[(size_t)i];
        const auto top = clipped ? 6 : 0;
        // The extra 2 rows cover an unclipped bar's clip strip and gap. At level 27 an unclipped
        // bar is unlit from y 0 for 45 pixels and a clipped one from y 6 for 39, so both are lit
        // from y 45.
        const auto unlitRows = rows - level[(size_t)i] + (clipped ? 0 : 2);
        g.fillRect (static_cast<int> (xOffset + i * column), top, static_cast<int> (column),
                    static_cast<int> (3 * unlitRows));
    }

    g.setColour (gapColour);
    // Painted after the bars, so the band under the clip mark is always gap colour.
    g.fillRect (x0, 2.0f, totalWidth, 4.0f);

    for (juce::int64 j = 1; j <= n; ++j)
        g.fillRect (static_cast<int> (xOffset + j * column - 2), 0, 2, height);

    // These lines at y 8, 11, and so on split the lit area into 2-pixel segments.
    for (juce::int64 j = 1; j < rows; ++j)
        g.fillRect (static_cast<int> (xOffset), static_cast<int> (3 * j + 5), static_cast<int> (total), 1);
}

} // namespace brevolta
