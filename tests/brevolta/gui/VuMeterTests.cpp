// The level meter: the 28-level quantiser, the halving hold, the sticky clip
// marks cleared by a click, and the bars as painted at the editor's size.

#include "GuiTestSupport.h"
#include "RepaintCounter.h"
#include "VuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brevolta;

namespace
{
// Edge inputs for levelIndex and pushLevel.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The exact colours the painted bars are compared with; any other value, such as a blended edge,
// fails the checks.
const juce::Colour lit (0xff8dc75du), clipRed (0xffce5f52u), unlit (0xff303030u), gap (0xff191919u);
} // namespace

TEST (VuMeter, EachThresholdStartsItsLevel)
{
    // Each row gives a level and the smallest peak that reaches it.
    const struct
    {
        int level;
        double threshold;
    } table[] = {{27, 0.988553095}, {26, 0.794328235}, {25, 0.630957344}, {24, 0.501187234},
                 {23, 0.398107171}, {22, 0.316227766}, {21, 0.251188643}, {20, 0.199526231},
                 {19, 0.158489319}, {18, 0.125892541}, {17, 0.1},         {16, 0.079432823},
                 {15, 0.063095734}, {14, 0.044668359}, {13, 0.031622777}, {12, 0.022387211},
                 {11, 0.015848932}, {10, 0.011220185}, {9, 0.007943282},  {8, 0.005623413},
                 {7, 0.003981072},  {6, 0.002818383},  {5, 0.001995262},  {4, 0.001412538},
                 {3, 0.001},        {2, 0.00056234},   {1, 0.00017783}};

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.level);
        // The threshold itself reaches the level and the next smaller double falls one level
        // lower, so each boundary belongs to the level above it.
        EXPECT_EQ (VuMeter::levelIndex (row.threshold), row.level);
        EXPECT_EQ (VuMeter::levelIndex (std::nextafter (row.threshold, 0.0)), row.level - 1);
    }

    // Peaks at or above the top threshold, including 5.0 and infinity, stay at 27; zero,
    // negatives, minus infinity and NaN give 0.
    EXPECT_EQ (VuMeter::levelIndex (1.0), 27);
    EXPECT_EQ (VuMeter::levelIndex (5.0), 27);
    EXPECT_EQ (VuMeter::levelIndex (0.5), 23); // just below -6 dB
    EXPECT_EQ (VuMeter::levelIndex (0.0), 0);
    EXPECT_EQ (VuMeter::levelIndex (-1.0), 0);
    EXPECT_EQ (VuMeter::levelIndex (infinity), 27);
    EXPECT_EQ (VuMeter::levelIndex (-infinity), 0);
    EXPECT_EQ (VuMeter::levelIndex (notANumber), 0);
}

TEST (VuMeter, AHeldPeakHalvesAtEveryPushUntilAHigherOneArrives)
{
    VuMeter meter;
    // The hold halves once per push: after push k it is 2^-k, so 0.5 gives 23, 0.25 gives 20
    // (below 0.2512) and 0.125 gives 17; from the fourteenth push on it is below the level-1
    // threshold.
    const int expected[] = {27, 23, 20, 17, 14, 12, 10, 8, 6, 4, 2, 1, 1, 0, 0};

    for (size_t push = 0; push < std::size (expected); ++push)
    {
        SCOPED_TRACE (push);
        meter.pushLevel (push == 0 ? 1.0 : 0.0, 3);
        EXPECT_EQ (meter.getLevel (3), expected[push]);
    }

    // A higher peak takes over at once; a lower one than the halved hold does not.
    meter.pushLevel (0.3, 3);
    // 0.3 lies between 0.2512 and 0.3162, hence 21.
    EXPECT_EQ (meter.getLevel (3), 21);
    meter.pushLevel (0.1, 3); // held 0.15
    // 0.15 lies between 0.1259 and 0.1585, hence 18.
    EXPECT_EQ (meter.getLevel (3), 18);
    // Other channels are not touched.
    EXPECT_EQ (meter.getLevel (2), 0);
}

TEST (VuMeter, FullScaleSetsTheClipMarkAndJustBelowDoesNot)
{
    VuMeter meter;
    // 0.99 reaches level 27 but not the clip mark, which needs a full 1.0.
    meter.pushLevel (0.99, 0);
    EXPECT_EQ (meter.getLevel (0), 27);
    EXPECT_FALSE (meter.isClipped (0));

    meter.pushLevel (1.0, 1);
    EXPECT_EQ (meter.getLevel (1), 27);
    EXPECT_TRUE (meter.isClipped (1));

    // The mark stays while the bar falls.
    for (int i = 0; i < 20; ++i)
        meter.pushLevel (0.0, 1);

    EXPECT_EQ (meter.getLevel (1), 0);
    EXPECT_TRUE (meter.isClipped (1));
}

TEST (VuMeter, ANanPeakChangesNothingAndAnInfiniteOneIsFullScaleThatDecays)
{
    VuMeter meter;
    meter.pushLevel (0.3, 0);
    // Attached after the first push; reset drops any requests that attaching itself caused.
    auto& repaints = RepaintCounter::attach (meter);
    repaints.reset();

    // A NaN peak leaves the level as it was and asks for no repaint.
    meter.pushLevel (notANumber, 0);
    EXPECT_EQ (meter.getLevel (0), 21);
    EXPECT_EQ (repaints.total(), 0);
    meter.pushLevel (0.0, 0);
    EXPECT_EQ (meter.getLevel (0), 18); // the hold went on halving from 0.3

    // An infinite peak sets the clip mark and then falls as a peak of 1.0 does: 23, 20, 17, 14.
    meter.pushLevel (infinity, 5);
    EXPECT_EQ (meter.getLevel (5), 27);
    EXPECT_TRUE (meter.isClipped (5));

    const int expected[] = {23, 20, 17, 14};

    for (auto level : expected)
    {
        meter.pushLevel (0.0, 5);
        EXPECT_EQ (meter.getLevel (5), level);
    }

    meter.pushLevel (-infinity, 6);
    EXPECT_EQ (meter.getLevel (6), 27);
}

TEST (VuMeter, HoldsAtMostSixteenChannelsAndRepaintsOnlyForAChange)
{
    VuMeter meter;
    auto& repaints = RepaintCounter::attach (meter);
    // Two channels by default.
    EXPECT_EQ (meter.getNumChannels(), 2);
    repaints.reset();

    // Setting the same count asks for no repaint.
    meter.setNumChannels (2);
    EXPECT_EQ (repaints.total(), 0);

    // 20 is clamped to 16, with one repaint of the whole meter.
    meter.setNumChannels (20);
    EXPECT_EQ (meter.getNumChannels(), 16);
    EXPECT_EQ (repaints.wholeComponent, 1);

    // 16, and 17 clamped to 16, change nothing and ask for no repaint.
    meter.setNumChannels (16);
    meter.setNumChannels (17);
    EXPECT_EQ (repaints.wholeComponent, 1);

    // Channels run from 0 to 15, so pushes to 16 and 1000 are ignored, with no repaint and no clip
    // mark.
    meter.pushLevel (1.0, 16);
    meter.pushLevel (1.0, 1000);
    EXPECT_EQ (repaints.wholeComponent, 1);

    for (int c = 0; c < 16; ++c)
    {
        EXPECT_EQ (meter.getLevel (c), 0);
        EXPECT_FALSE (meter.isClipped (c));
    }

    // A change of level on the last channel asks for one repaint; 0.1 is exactly the threshold of
    // level 17.
    meter.pushLevel (0.1, 15);
    EXPECT_EQ (repaints.wholeComponent, 2);
    EXPECT_EQ (meter.getLevel (15), 17);

    meter.setNumChannels (0);
    EXPECT_EQ (meter.getNumChannels(), 0);
    meter.setNumChannels (-3);
    EXPECT_EQ (meter.getNumChannels(), -3);
}

TEST (VuMeter, AClickWithAnyButtonClearsEveryClipMark)
{
    juce::Component stage;
    stage.setSize (120, 140);
    VuMeter meter;
    meter.setBounds (10, 5, 48, 126);
    stage.addAndMakeVisible (meter);
    // The meter sits at (10, 5) with size 48 × 126 in the stage, so the click at (40, 100) lands
    // on it.
    GuiTest::DesktopWindow window (stage);
    GuiTest::Mouse mouse (stage);

    meter.setNumChannels (1);

    for (const auto button :
         {juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier})
    {
        meter.pushLevel (1.0, 0);
        // Its mark is kept although the channel is not shown, and the click clears it too.
        meter.pushLevel (2.0, 9); // a channel not shown
        meter.pushLevel (0.5, 4);
        ASSERT_TRUE (meter.isClipped (0));

        mouse.click ({40.0f, 100.0f}, juce::ModifierKeys (button));

        EXPECT_FALSE (meter.isClipped (0));
        EXPECT_FALSE (meter.isClipped (9));
        // 0.5 gives 23 in both rounds; a click clears only clip marks.
        EXPECT_EQ (meter.getLevel (4), 23); // levels stay
    }
}

//==============================================================================
namespace
{
// Reads the painted bars back: per column, the lit segment rows and the
// state of the clip strip, from a 48 x 126 rendering.
class PaintedMeter
{
public:
    // Renders the meter once at its current size; every read comes from this image.
    explicit PaintedMeter (VuMeter& meter) : image (GuiTest::render (meter)) {}

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    /** Segment rows lit in green, counted from the bottom; -1 when the lit
        rows do not run unbroken from the bottom or a row is only partly
        lit. */
    int litRows (int x) const
    {
        int count = 0;
        bool litAbove = false;

        for (int row = 0; row < 40; ++row)
        {
            // Segment rows lie 3 pixels apart from the bottom: row 0 fills y 123 and 124, row 39 y
            // 6 and 7, with one line between rows.
            const int y = 123 - 3 * row;
            const bool isLit = at (x, y) == lit && at (x, y + 1) == lit;
            const bool isUnlit = at (x, y) == unlit && at (x, y + 1) == unlit;

            // A pixel of any other colour means a partly drawn row, reported as -1.
            if (!isLit && !isUnlit)
                return -1;

            // Once an unlit row has been seen, any lit row above it breaks the bar.
            if (isLit && litAbove)
                return -1;

            if (isLit)
                ++count;
            else
                litAbove = true;

            // Row 0 is left out because its y + 2 is 125, the meter's bottom row.
            if (row > 0 && at (x, y + 2) != gap)
                return -1; // the line between two segment rows
        }

        return count;
    }

private:
    juce::Image image;
};

// Each channel takes columnWidth pixels: all but the last two form the bar, whose lit rows must
// equal its level (levels 0 to 27 light one row each), under a two-pixel clip strip at y 0 and 1
// and a gap at y 2 to 5; the last two pixels are a separator.
void expectBars (VuMeter& meter, int numChannels, int columnWidth, const std::vector<int>& levels,
                 const std::vector<bool>& clips)
{
    const PaintedMeter painted (meter);

    for (int c = 0; c < numChannels; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const int left = c * columnWidth;

        for (int x = left; x < left + columnWidth - 2; ++x)
        {
            EXPECT_EQ (painted.litRows (x), levels[(size_t)c]) << "x " << x;
            EXPECT_EQ (painted.at (x, 0), clips[(size_t)c] ? clipRed : unlit) << "x " << x;
            EXPECT_EQ (painted.at (x, 1), clips[(size_t)c] ? clipRed : unlit) << "x " << x;

            for (int y = 2; y < 6; ++y)
                EXPECT_EQ (painted.at (x, y), gap) << "x " << x << " y " << y;
        }

        for (int x = left + columnWidth - 2; x < left + columnWidth; ++x)
            for (int y : {0, 1, 3, 7, 60, 124, 125})
                EXPECT_EQ (painted.at (x, y), gap) << "separator x " << x << " y " << y;
    }

    // Nothing is drawn right of the last column; with 48 / columnWidth channels this loop is
    // empty.
    for (int x = numChannels * columnWidth; x < 48; ++x)
        EXPECT_EQ (painted.at (x, 60).getAlpha(), 0) << "right of the bars, x " << x;
}
} // namespace

TEST (VuMeter, OneChannelFillsTheWholeWidth)
{
    VuMeter meter;
    // The size the fixed rows of PaintedMeter and the 48-pixel width in expectBars assume.
    meter.setSize (48, 126);
    meter.setNumChannels (1);
    meter.pushLevel (1.0, 0);
    meter.pushLevel (0.0, 0); // level 23, the clip mark kept

    expectBars (meter, 1, 48, {23}, {true});
}

TEST (VuMeter, TwoChannelsShareTheWidthAndShowTheirOwnLevels)
{
    VuMeter meter;
    meter.setSize (48, 126);
    // Two channels by default, 24 pixels each; 0.1 gives 17, and 0.0001 is below the level-1
    // threshold.
    meter.pushLevel (0.1, 0);
    meter.pushLevel (0.0001, 1);

    expectBars (meter, 2, 24, {17, 0}, {false, false});

    // Level 0 without clip: dark grey over the whole bar and strip; with
    // clip only the strip shows red.
    meter.pushLevel (1.0, 1);

    // After fourteen halvings from 1.0 the hold is 2^-14, level 0, while the clip strip stays red.
    for (int i = 0; i < 14; ++i)
        meter.pushLevel (0.0, 1);

    expectBars (meter, 2, 24, {17, 0}, {false, true});
}

TEST (VuMeter, SixteenChannelsGetThreePixelColumnsWithOneColouredPixel)
{
    VuMeter meter;
    meter.setSize (48, 126);
    meter.setNumChannels (16);

    std::vector<int> levels;
    std::vector<bool> clips;

    for (int c = 0; c < 16; ++c)
    {
        // c = 8 gives 10^-2 = 0.01, between 0.00794 and 0.01122, so level 9; c = 0 and c = 15 give
        // exactly 1.0, the only clips.
        const double peak = c == 15 ? 1.0 : std::pow (10.0, -c * 0.25); // 0 dB down in 5 dB steps
        meter.pushLevel (peak, (juce::uint64)c);
        // Expected levels come from levelIndex itself, so this checks the painting; the ASSERTs
        // below pin two of them.
        levels.push_back (VuMeter::levelIndex (peak));
        clips.push_back (peak >= 1.0);
    }

    ASSERT_EQ (levels.front(), 27);
    ASSERT_EQ (levels[8], 9);
    // 48 / 16 = 3 pixels per channel: one bar pixel and a two-pixel separator.
    expectBars (meter, 16, 3, levels, clips);
}

TEST (VuMeter, NoChannelsDrawNothing)
{
    VuMeter meter;
    meter.setSize (48, 126);
    meter.setNumChannels (0);
    const auto image = GuiTest::render (meter);

    // Every fifth row is checked for no drawing at all.
    for (int y = 0; y < 126; y += 5)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}
