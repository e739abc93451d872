// The response plot: the logarithmic grid, the 6 dB rows and the curve, as
// painted on the panel's 590 x 140 plot.

#include "GuiTestSupport.h"
#include "PlotView.h"
#include "RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brevolta;

namespace
{
// Grid colours are compared exactly; the curve colour is compared with a tolerance in isCurve.
const juce::Colour minorLine (0xff444444u), majorLine (0xffb2b2b2u), curveColour (0xffff8fe9u);

// The grid lines of a 590-pixel plot.
const int minorLines[] = {43,  67,  85,  100, 113, 124, 134, 200, 233, 257, 275, 290,
                          303, 314, 324, 390, 423, 447, 465, 480, 493, 504, 514};
// The major lines sit at 10 plus frequencyToX (f, 570). The asserted values fit 570 × log10 (f /
// 20) / 3 with the fraction dropped: 1000 Hz gives 322.8, so the line is at 10 + 322 = 332.
const int majorLines[] = {10, 142, 332, 522, 580};
// The 0 dB row sits at y 3, and each 6 dB lower moves it 28 pixels down, since dbToPixels (-6,
// 140) is -28.
const int rowYs[] = {3, 31, 59, 87, 115};

class Plot : public ::testing::Test
{
protected:
    PlotView plot;

    // 590 x 140 is the size the panel gives its plot.
    Plot() { plot.setSize (590, 140); }

    juce::Image paint() { return GuiTest::render (plot); }

    void setCurve (std::vector<double> points) { plot.setPoints (points.data(), (juce::int64)points.size()); }

    // The tolerance of 8 admits pixels close to the curve colour, unlike curveRowsAt, which wants
    // the exact colour.
    static bool isCurve (juce::Colour c) { return GuiTest::isNear (c, curveColour, 8); }

    // Counts pixels that are not transparent and are near the curve colour. A result of 0 means no
    // curve was drawn.
    static int countCurvePixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0 && isCurve (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    /** The column of the highest curve pixel. */
    static int columnOfPeak (const juce::Image& image)
    {
        // Rows are scanned from the top, so the first hit is the highest curve pixel, the leftmost
        // one on that row. The result is -1 when there is no curve.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isCurve (image.getPixelAt (x, y)))
                    return x;

        return -1;
    }

    /** Rows of a column drawn in the curve's colour, top to bottom. */
    static std::vector<int> curveRowsAt (const juce::Image& image, int x)
    {
        std::vector<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y) == curveColour)
                rows.push_back (y);

        return rows;
    }
};
} // namespace

TEST_F (Plot, MapsFrequenciesAndLevelsToWholePixels)
{
    // 30 Hz gives 570 × log10 (1.5) / 3 = 33.5, kept as 33; 19324.34 Hz gives 567.2, kept as 567.
    EXPECT_EQ (PlotView::frequencyToX (20.0, 570), 0);
    EXPECT_EQ (PlotView::frequencyToX (30.0, 570), 33);
    EXPECT_EQ (PlotView::frequencyToX (1000.0, 570), 322);
    EXPECT_EQ (PlotView::frequencyToX (20000.0, 570), 570);
    EXPECT_EQ (PlotView::frequencyToX (19324.34, 570), 567);

    // The asserted values fit dB × 140 / 30, cut toward zero: -1 dB is -4.67 and gives -4.
    EXPECT_EQ (PlotView::dbToPixels (0.0, 140), 0);
    EXPECT_EQ (PlotView::dbToPixels (-6.0, 140), -28);
    EXPECT_EQ (PlotView::dbToPixels (-24.0, 140), -112);
    EXPECT_EQ (PlotView::dbToPixels (-1.0, 140), -4);
    // -0.1 dB gives -0.47, which becomes 0, so it lies on the 0 dB row, as the levels table
    // expects.
    EXPECT_EQ (PlotView::dbToPixels (-0.1, 140), 0);
    EXPECT_EQ (PlotView::dbToPixels (6.0, 140), 28);
    // -10000 × 140 / 30 = -46666.7, kept as -46666.
    EXPECT_EQ (PlotView::dbToPixels (-10000.0, 140), -46666);

    // Beyond an int, or no number at all, stays far off the plot.
    EXPECT_LT (PlotView::dbToPixels (-1.0e300, 140), -100000);
    // Huge, infinite and NaN levels must land far beyond the plot instead of wrapping around into
    // it.
    EXPECT_GT (PlotView::dbToPixels (1.0e300, 140), 100000);
    EXPECT_LT (PlotView::dbToPixels (-std::numeric_limits<double>::infinity(), 140), -100000);
    EXPECT_LT (PlotView::dbToPixels (std::numeric_limits<double>::quiet_NaN(), 140), -100000);
    // 0 Hz has no logarithm and must also land far to the left.
    EXPECT_LT (PlotView::frequencyToX (0.0, 570), -100000);
}

TEST_F (Plot, WithNoPointsOnlyTheGridIsDrawn)
{
    const auto image = paint();
    // y 50 lies between the rows at 31 and 59, so only vertical lines can show there.
    const int y = 50; // between two rows

    for (int x : minorLines)
        EXPECT_EQ (image.getPixelAt (x, y), minorLine) << "x " << x;

    for (int x : majorLines)
        EXPECT_EQ (image.getPixelAt (x, y), majorLine) << "x " << x;

    // Lines run the full height; nothing between them.
    EXPECT_EQ (image.getPixelAt (142, 0), majorLine);
    EXPECT_EQ (image.getPixelAt (142, 139), majorLine);
    EXPECT_EQ (image.getPixelAt (43, 139), minorLine);

    int lineColumns = 0;

    for (int x = 0; x < 590; ++x)
        if (image.getPixelAt (x, y).getAlpha() != 0)
            ++lineColumns;

    // 23 minor and 5 major lines, each exactly one column wide at this height.
    EXPECT_EQ (lineColumns, 23 + 5);

    // Half-white rows every 6 dB, from the 20 Hz line to 6 pixels past the 20 kHz line.
    for (int rowY : rowYs)
    {
        SCOPED_TRACE (rowY);
        const auto row = image.getPixelAt (30, rowY);
        EXPECT_TRUE (GuiTest::isNear (row, juce::Colour (0x7fffffffu), 1));
        // Each row is a single pixel high.
        EXPECT_EQ (image.getPixelAt (30, rowY - 1).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (30, rowY + 1).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (585, rowY).getAlpha(), row.getAlpha());
        EXPECT_EQ (image.getPixelAt (586, rowY).getAlpha(), 0);
        // x 9 is just left of the 20 Hz line, where the rows begin.
        EXPECT_EQ (image.getPixelAt (9, rowY).getAlpha(), 0);
    }

    EXPECT_EQ (countCurvePixels (image), 0);
}

TEST_F (Plot, TheCurveLiesOnTheRowsOfItsLevels)
{
    // A flat curve at a level covers the two pixel rows around its y.
    const struct
    {
        double db;
        int y;
    } levels[] = {{0.0, 3}, {-0.1, 3}, {-1.0, 7}, {-6.0, 31}, {-9.0, 45}, {-24.0, 115}};

    for (const auto& level : levels)
    {
        SCOPED_TRACE (level.db);
        setCurve (std::vector<double> (201, level.db));
        const auto image = paint();

        for (int x : {10, 100, 300, 579})
            EXPECT_EQ (curveRowsAt (image, x), std::vector<int> ({level.y - 1, level.y})) << "x " << x;

        // Butt ends: from the 20 Hz line to the 20 kHz line and no further.
        EXPECT_TRUE (curveRowsAt (image, 9).empty());
        EXPECT_TRUE (curveRowsAt (image, 580).empty());
    }
}

TEST_F (Plot, PointsAreSpreadEvenlyFromThe20HzLineToThe20kHzLine)
{
    const struct
    {
        int index;
        int x;
    } spikes[] = {{1, 12}, {100, 295}, {150, 437}, {199, 577}};

    for (const auto& spike : spikes)
    {
        SCOPED_TRACE (spike.index);
        std::vector<double> points (201, -24.0);
        points[(size_t)spike.index] = 0.0;
        setCurve (points);

        const auto peak = columnOfPeak (paint());
        // The peak may fall on the point's own column or one column to its left.
        EXPECT_GE (peak, spike.x - 1);
        EXPECT_LE (peak, spike.x);
    }

    // The last point is drawn on the 20 kHz line: a final rise ends there.
    std::vector<double> points (201, -24.0);
    // Index 200 maps to 10 + 570 = 580, the 20 kHz line.
    points[200] = 0.0;
    setCurve (points);
    const auto image = paint();
    EXPECT_FALSE (curveRowsAt (image, 579).empty());
    EXPECT_TRUE (curveRowsAt (image, 581).empty());
}

TEST_F (Plot, ALevelAboveTheTopIsClippedAway)
{
    // +6 dB gives y = 3 - 28 = -25, above the plot's top edge.
    setCurve (std::vector<double> (201, 6.0)); // y = -25
    EXPECT_EQ (countCurvePixels (paint()), 0);
}

TEST_F (Plot, ASinglePointIsADotOnThe20HzLine)
{
    const double point = -6.0;
    // A single point at -6 dB lies at x 10 and y 31, so the dot covers the 2 x 2 block of x 9–10
    // and y 30–31.
    plot.setPoints (&point, 1);
    EXPECT_EQ (plot.getNumPoints(), 1);

    const auto image = paint();
    EXPECT_EQ (image.getPixelAt (9, 30), curveColour);
    EXPECT_EQ (image.getPixelAt (10, 31), curveColour);
    EXPECT_EQ (countCurvePixels (image), 4);
}

TEST_F (Plot, KeepsAtMost201PointsAndTakesNoneFromANullSource)
{
    // Point 201 would be a spike if it were read.
    std::vector<double> points (202, -9.0);
    points[201] = 0.0;
    // Only the first 201 values are taken, so the 0 dB value at index 201 never appears.
    plot.setPoints (points.data(), 202);
    EXPECT_EQ (plot.getNumPoints(), 201);

    auto image = paint();
    EXPECT_EQ (curveRowsAt (image, 579), std::vector<int> ({44, 45}));
    // With a flat curve, the highest row starts at the 20 Hz line, so the leftmost column of the
    // peak is 10.
    EXPECT_EQ (columnOfPeak (image), 10);

    points.resize (201);
    setCurve (points);
    EXPECT_EQ (plot.getNumPoints(), 201);

    // A null source clears the plot even with a positive count; a negative or zero count clears it
    // as well.
    plot.setPoints (nullptr, 201);
    EXPECT_EQ (plot.getNumPoints(), 0);
    EXPECT_EQ (countCurvePixels (paint()), 0);

    plot.setPoints (points.data(), -5);
    EXPECT_EQ (plot.getNumPoints(), 0);

    plot.setPoints (points.data(), 0);
    EXPECT_EQ (plot.getNumPoints(), 0);
    EXPECT_EQ (countCurvePixels (paint()), 0);
}

TEST_F (Plot, PointsThatAreNotFiniteOrFarOffStayOffThePlot)
{
    const double far[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          1.0e300, 1.0e12};

    for (auto value : far)
    {
        SCOPED_TRACE (value);
        // NaN, infinity, 1e300 and 1e12 dB all map far off the plot, so no curve pixel may appear.
        setCurve (std::vector<double> (201, value));
        EXPECT_EQ (countCurvePixels (paint()), 0);
    }

    // Below the plot, like the editor's -10000 dB for no sound at all.
    for (auto value : {-std::numeric_limits<double>::infinity(), -1.0e300, -10000.0})
    {
        SCOPED_TRACE (value);
        std::vector<double> points (201, -9.0);
        // One very low point at index 150 (x 437) among -9 dB points. The curve elsewhere stays on
        // rows 44 and 45, while the segments beside that point must leave through the bottom row
        // within five columns of x 437.
        points[150] = value;
        setCurve (points);
        const auto image = paint();

        EXPECT_EQ (curveRowsAt (image, 300), std::vector<int> ({44, 45}));

        // The curve falls out through the bottom next to point 150 (x = 437).
        std::vector<int> columnsAtTheBottom;

        for (int x = 0; x < 590; ++x)
            if (isCurve (image.getPixelAt (x, 139)))
                columnsAtTheBottom.push_back (x);

        ASSERT_FALSE (columnsAtTheBottom.empty());
        EXPECT_GE (columnsAtTheBottom.front(), 432);
        EXPECT_LE (columnsAtTheBottom.back(), 442);
    }
}

TEST_F (Plot, RepaintsAtEverySetPoints)
{
    auto& repaints = RepaintCounter::attach (plot);
    // The count is reset so that only the setPoints calls below are counted.
    repaints.reset();

    const double point = -3.0;
    plot.setPoints (&point, 1);
    plot.setPoints (&point, 1);
    plot.setPoints (nullptr, 0);
    // Each call repaints, even an identical one or one with nothing to draw.
    EXPECT_EQ (repaints.wholeComponent, 3);
}
