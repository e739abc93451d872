#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brevolta
{

/** The frequency response of the air-absorption filter in the information
    panel: a logarithmic frequency grid from 20 Hz to 20 kHz, a row every
    6 dB from 0 dB down, and the curve through the points it is given, in dB,
    spread evenly from the 20 Hz line (the first point) to the 20 kHz line
    (the last).

    The plot draws no text (the panel draws the scales around it) and takes
    no mouse input. Message thread only.
*/
class PlotView : public juce::Component
{
public:
    /** The most points the plot holds: the editor's response curve. */
    static constexpr int maxPoints = 201;

    PlotView();

    /** Copies count points (dB, lowest frequency first) and repaints. More
        than maxPoints are cut to maxPoints; a null source or a count of 0 or
        less leaves the grid alone on show. */
    void setPoints (const double* source, juce::int64 count);

    juce::int64 getNumPoints() const noexcept { return count; }

    /** The x offset of a frequency from the 20 Hz line, on a grid of that
        drawing width for three decades, truncated towards zero. */
    static int frequencyToX (double frequencyHz, int width);

    /** The pixels that a level in dB lies above 0 dB on a plot of that
        height (6 dB is a fifth of it), truncated towards zero. */
    static int dbToPixels (double db, int height);

    void paint (juce::Graphics& g) override;

private:
    std::vector<double> points;
    juce::int64 count = 0;

    void drawGrid (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotView)
};

} // namespace brevolta
