#include "PlotView.h"

#include "KeyboardFocus.h"

#include <algorithm>
#include <cmath>

namespace brevolta
{

namespace
{
// The grid's lines sit 10 pixels in from the left and right edges; the
// 0 dB row is 3 pixels below the top.
constexpr int sideMargin = 10;
constexpr int zeroDbY = 3;

// A pixel offset further than this from the plot lies far outside any
// window; what is further still, not finite or beyond an int, is drawn
// here instead, off the visible area on its own side (NaN below, where
// silence goes).
constexpr double farOffPixels = 1.0e6;

int toPixels (double exact)
{
    if (std::isnan (exact))
        return -static_cast<int> (farOffPixels);

    return static_cast<int> (std::clamp (exact, -farOffPixels, farOffPixels));
}

const juce::Colour minorLineColour (0xff444444u);
const juce::Colour majorLineColour (0xffb2b2b2u);
const juce::Colour rowColour (0x7fffffffu);
const juce::Colour curveColour (0xffff8fe9u);
} // namespace

PlotView::PlotView() : points ((size_t)maxPoints, 0.0)
{
    leaveKeyboardFocusAlone (*this);
}

void PlotView::setPoints (const double* source, juce::int64 newCount)
{
    count = source != nullptr
                ? std::clamp (newCount, static_cast<juce::int64> (0), static_cast<juce::int64> (maxPoints))
                : 0;

    std::copy (source, source + count, points.begin());
    repaint();
}

int PlotView::frequencyToX (double frequencyHz, int width)
{
    return toPixels ((std::log10 (frequencyHz) - std::log10 (20.0)) * width / 3.0);
}

int PlotView::dbToPixels (double db, int height)
{
    return toPixels (db / 6.0 * height / 5.0);
}

void PlotView::paint (juce::Graphics& g)
{
    drawGrid (g);

    if (count <= 0)
        return;

    const auto height = getHeight();
    const auto drawingWidth = getWidth() - 2 * sideMargin;
    auto yOf = [&] (double db) { return static_cast<float> (zeroDbY - dbToPixels (db, height)); };

    g.setColour (curveColour);

    // One point has no line to draw: it is shown as a dot the curve's width
    // on the 20 Hz line.
    if (count == 1)
    {
        g.fillRect (juce::Rectangle<float> (2.0f, 2.0f).withCentre ({(float)sideMargin, yOf (points[0])}));
        return;
    }

    juce::Path curve;

    for (juce::int64 j = 0; j < count; ++j)
    {
        const auto x =
            static_cast<juce::int64> (static_cast<int> (j) * drawingWidth) / (count - 1) + sideMargin;
        const juce::Point<float> p (static_cast<float> (x), yOf (points[(size_t)j]));

        if (j == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void PlotView::drawGrid (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto drawingWidth = width - 2 * sideMargin;
    auto lineAt = [&] (double frequencyHz)
    { g.fillRect (frequencyToX (frequencyHz, drawingWidth) + sideMargin, 0, 1, height); };

    g.setColour (minorLineColour);

    for (double decade : {10.0, 100.0, 1000.0})
        for (int step = decade < 100.0 ? 2 : 1; step <= 9; ++step)
            lineAt (step * decade);

    g.setColour (majorLineColour);

    for (double frequencyHz : {20.0, 100.0, 1000.0, 10000.0, 20000.0})
        lineAt (frequencyHz);

    g.setColour (rowColour);

    for (int db = 0; db <= 36; db += 6)
        g.fillRect (sideMargin, dbToPixels (db, height) + zeroDbY, width - 14, 1);
}

} // namespace brevolta
