// The knob as the user meets it: its value range, where it draws its pointer,
// and the gesture reports that reach the host, driven through real mouse
// events in a real window and JUCE's own timers.

#include "QvKnob.h"

#include "BinaryData.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace brevolta;

namespace
{
using RangeMode = QvKnob::RangeMode;

// pi converts the radians from angleFor into degrees, so the expected angles below can be written
// as plain degree figures.
constexpr double pi = juce::MathConstants<double>::pi;
// NaN and infinity feed the range cases, the undrawable cases and the wheel cases, where the knob
// must neither keep nor paint them as ordinary numbers.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// For example, pi / 2 radians gives 90 degrees.
double degrees (double radians)
{
    return radians * 180.0 / pi;
}

/** Writes every report down, with the value the delegate would read. */
struct RecordingDelegate final : QvKnobDelegate
{
    // One entry per delegate call, in the order the calls arrive. Tests compare the joined text,
    // so the count, the order and each value all have to match.
    juce::StringArray reports;

    void valueChanged (QvKnob* knob) override
    {
        // The value is read when the report arrives and is written to four decimals. "changed
        // 0.5000" therefore means the knob already held 0.5 when it told the delegate.
        reports.add ("changed " + juce::String (knob->getValue(), 4));
    }
    // Only records the call and leaves the value alone, so a knob that is reset keeps its value
    // unless the delegate sets it.
    void resetToDefault (QvKnob*) override { reports.add ("reset"); }
    void dragStarted (QvKnob*) override { reports.add ("started"); }
    void dragEnded (QvKnob*) override { reports.add ("ended"); }

    // Gives an empty string when nothing was reported, which is what the cases expecting ""
    // compare against.
    juce::String text() const { return reports.joinIntoString (", "); }
};

/** The alpha-weighted centre of the pixels more opaque than the ridge
    textures can be: the pointer dot, whatever its colour or glow. */
juce::Point<double> opaqueCentroid (const juce::Image& image)
{
    // These are running totals of weight and weight times position, and their quotients give the
    // centroid.
    double sum = 0.0, sumX = 0.0, sumY = 0.0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Alpha 64 or less weighs nothing, and above that the weight grows linearly. Alpha 255
            // weighs 191 and alpha 80 weighs 16, so the faint texture, which the texture test
            // keeps at or below 64, drops out.
            const auto weight = std::max (0, pixels.getPixelColour (x, y).getAlpha() - 64);
            sum += weight;
            // The pixel's centre is used, not its corner: column 10 counts at 10.5.
            sumX += weight * (x + 0.5);
            sumY += weight * (y + 0.5);
        }

    // When no pixel is above the threshold, the result is a NaN point, which fails every
    // EXPECT_NEAR instead of matching by chance.
    if (sum == 0.0)
        return {notANumber, notANumber};

    return {sumX / sum, sumY / sum};
}

// Returns the largest alpha of any pixel, so 0 means nothing at all was drawn.
int highestAlpha (const juce::Image& image)
{
    int highest = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            highest = std::max (highest, (int)pixels.getPixelColour (x, y).getAlpha());

    return highest;
}

/** Pixels whose channels differ by more than the tolerance. */
int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 1)
{
    // Walks the size of a and reads the same coordinates in b. With tolerance 0, every channel has
    // to match.
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!GuiTest::isNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;

    return count;
}

// JUCE's ImageCache files an image loaded from memory under the address of its data. Looking that
// address up tells whether the cache still holds the image, without loading it.
bool isCached (const void* data)
{
    return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int)data).isValid();
}
} // namespace

//==============================================================================
namespace
{
// One setValue case: the range mode, the value passed in and the value the knob should then
// report.
struct RangeCase
{
    RangeMode mode;
    double input;
    double expected; // NaN: stays NaN
};

const RangeCase rangeCases[] = {
    {RangeMode::clamp, 0.4, 0.4},        {RangeMode::clamp, 1.7, 1.0},
    {RangeMode::clamp, -0.25, 0.0},      {RangeMode::clamp, notANumber, 1.0},
    {RangeMode::clamp, -infinity, 0.0},  {RangeMode::lowerBound, 1.7, 1.7},
    {RangeMode::lowerBound, -0.25, 0.0}, {RangeMode::lowerBound, notANumber, 0.0},
    {RangeMode::wrap, 1.7, 0.7},         {RangeMode::wrap, -0.25, 0.75},
    {RangeMode::wrap, 1.0, 1.0},         {RangeMode::wrap, 0.0, 0.0},
    {RangeMode::wrap, 3.0, 0.0},         {RangeMode::wrap, notANumber, notANumber},
};
} // namespace

// Each case gets a fresh knob with a recorder attached. Setting the value from code must never
// reach the delegate, only gestures do.
TEST (QvKnobTest, SetValueKeepsTheValueInRangeByModeAndReportsNothing)
{
    for (const auto& c : rangeCases)
    {
        // Failures are labelled with the mode's integer value and the input, because the loop runs
        // every case under one test.
        SCOPED_TRACE ("mode " + std::to_string ((int)c.mode) + ", input " + std::to_string (c.input));

        QvKnob knob;
        RecordingDelegate delegate;
        knob.setDelegate (&delegate);
        knob.setRangeMode (c.mode);
        knob.setValue (c.input);

        // NaN equals nothing, not even itself, so a NaN expectation is checked with isnan instead
        // of by distance.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (knob.getValue()));
        else
            EXPECT_NEAR (knob.getValue(), c.expected, 1e-12);

        EXPECT_TRUE (delegate.reports.isEmpty());
    }
}

// These are the defaults that the gesture tests and paint tests build on: value 0.4, clamping, and
// a 30 by 30 size until setSize.
TEST (QvKnobTest, ANewKnobHoldsPointFourInTheClampedRange)
{
    const QvKnob knob;

    EXPECT_EQ (knob.getValue(), 0.4);
    EXPECT_EQ (knob.getRangeMode(), RangeMode::clamp);
    EXPECT_EQ (knob.getWidth(), 30);
    EXPECT_EQ (knob.getHeight(), 30);
}

// Clamp and lower bound share one slope, 0.66 of a turn (237.6 degrees) per unit, with 0.5 near
// straight up. 0.4 gives (0.4 - 0.5) × 237.6 = -23.76, and lower bound's 2.0 gives 1.5 × 237.6 =
// 356.4. Wrap spreads a full turn over 0 to 1, from -180 to 180.
TEST (QvKnobTest, TheAngleSweepsPlusMinus118Point8DegreesOrAFullTurnWhenWrapping)
{
    struct AngleCase
    {
        RangeMode mode;
        double value;
        double expectedDegrees;
    };

    const AngleCase cases[] = {
        {RangeMode::clamp, 0.0, -118.8},     {RangeMode::clamp, 0.4, -23.76},
        {RangeMode::clamp, 1.0, 118.8},      {RangeMode::lowerBound, 0.5, 0.0},
        {RangeMode::lowerBound, 2.0, 356.4}, {RangeMode::wrap, 0.0, -180.0},
        {RangeMode::wrap, 0.5, 0.0},         {RangeMode::wrap, 1.0, 180.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string ((int)c.mode) + ", value " + std::to_string (c.value));
        // The tolerance of 1e-9 admits the tiny offset that the check after the loop expects.
        EXPECT_NEAR (degrees (QvKnob::angleFor (c.value, c.mode)), c.expectedDegrees, 1e-9);
    }

    // The sweep's offset lies one step below 0.33, so the middle of the range
    // sits a hair clockwise of straight up rather than exactly on it.
    EXPECT_GT (QvKnob::angleFor (0.5, RangeMode::clamp), 0.0);
}

//==============================================================================
TEST (QvKnobPaintTest, ThePointerDotOrbitsTheDialCentreAtItsAngleInBothLooks)
{
    // Each case pairs a look (large, 152 pixels at scale 1, or small, 70 pixels at scale 0.5) with
    // a value.
    struct PointerCase
    {
        bool large;
        double value;
    };

    const PointerCase cases[] = {{true, 0.0},  {true, 0.4},  {true, 1.0},
                                 {false, 0.0}, {false, 0.4}, {false, 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.large ? "large" : "small") + " at " + juce::String (c.value));

        QvKnob knob;
        knob.setSize (c.large ? 152 : 70, c.large ? 152 : 70);
        knob.setScale (c.large ? 1.0 : 0.5);
        knob.setValue (c.value);

        const auto angle = QvKnob::angleFor (c.value, RangeMode::clamp);
        // The large dot orbits (75, 76) at radius 37 and the small one orbits (35, 35) at radius
        // 9.5. For value 1.0 on the large look the angle is 118.8 degrees, with sin 0.876 and cos
        // -0.482. That gives x ≈ 75 + 32.4 = 107.4 and y ≈ 76 + 17.8 = 93.8.
        const auto expected =
            c.large ? juce::Point<double> (75.0 + 37.0 * std::sin (angle), 76.0 - 37.0 * std::cos (angle))
                    : juce::Point<double> (35.0 + 9.5 * std::sin (angle), 35.0 - 9.5 * std::cos (angle));

        // Only the dot is more opaque than alpha 64, so the centroid of the render is the dot's
        // centre.
        const auto centre = opaqueCentroid (GuiTest::render (knob));

        // Three quarters of a pixel allows for antialiasing and for the dot's glow being slightly
        // lopsided.
        EXPECT_NEAR (centre.x, expected.x, 0.75);
        EXPECT_NEAR (centre.y, expected.y, 0.75);
    }
}

// The ridge texture of the large look repeats every 20 degrees and that of the small look every
// 40. Turning by a whole period must give the same pixels, and turning by half a period must not.
TEST (QvKnobPaintTest, WithoutThePointerOnlyTheFaintTextureIsDrawnAndItRepeatsEveryRidgePeriod)
{
    struct TextureCase
    {
        bool large;
        double periodDegrees;
    };

    for (const auto& c : {TextureCase{true, 20.0}, TextureCase{false, 40.0}})
    {
        SCOPED_TRACE (c.large ? "large" : "small");

        QvKnob knob;
        knob.setSize (c.large ? 152 : 70, c.large ? 152 : 70);
        knob.setScale (c.large ? 1.0 : 0.5);
        knob.setShowPointer (false);

        // One period of angle in value units: the sweep is 0.66 of a turn.
        const auto period = c.periodDegrees / (0.66 * 360.0);

        knob.setValue (0.4);
        const auto atValue = GuiTest::render (knob);
        knob.setValue (0.4 + period);
        const auto onePeriodOn = GuiTest::render (knob);
        knob.setValue (0.4 + period / 2.0);
        const auto halfAPeriodOn = GuiTest::render (knob);

        // With the pointer hidden, something is still drawn, but never above alpha 64. This is the
        // ceiling that opaqueCentroid's threshold relies on.
        EXPECT_GT (highestAlpha (atValue), 0);
        EXPECT_LE (highestAlpha (atValue), 64);
        EXPECT_EQ (countDifferences (atValue, onePeriodOn), 0);
        // More than 100 differing pixels at half a period shows that the texture really rotates
        // with the value and does not just stand still.
        EXPECT_GT (countDifferences (atValue, halfAPeriodOn), 100) << "the texture does not turn";
    }
}

// Only a scale of exactly 1.0 selects the large look. Both 0.5 and 2.0 give the small look, pixel
// for pixel, which is why the comparison uses tolerance 0.
TEST (QvKnobPaintTest, AnyScaleButOneGivesTheSameSmallLook)
{
    QvKnob knob;
    knob.setSize (70, 70);

    knob.setScale (0.5);
    const auto half = GuiTest::render (knob);
    knob.setScale (2.0);
    const auto twice = GuiTest::render (knob);
    knob.setScale (1.0);
    const auto large = GuiTest::render (knob);

    EXPECT_EQ (countDifferences (half, twice, 0), 0);
    EXPECT_GT (countDifferences (half, large), 100);
}

// Colour index 2 at either scale and colour 3 at the large scale paint nothing. So do values that
// end up non-finite: NaN or infinity when wrapping, infinity above the lower bound, and 1e300,
// which has no finite single-precision form. Painting then leaves every pixel at alpha 0.
TEST (QvKnobPaintTest, AColourIndexOrValueItCannotDrawPaintsNothingAndNeverThrows)
{
    struct UndrawableCase
    {
        const char* what;
        double scale;
        std::int64_t colour;
        RangeMode mode;
        double value;
    };

    const UndrawableCase cases[] = {
        {"colour 2, large", 1.0, 2, RangeMode::clamp, 0.4},
        {"colour 2, small", 0.5, 2, RangeMode::clamp, 0.4},
        {"colour 3, large", 1.0, 3, RangeMode::clamp, 0.4},
        {"NaN while wrapping", 1.0, 1, RangeMode::wrap, notANumber},
        {"infinity while wrapping", 0.5, 1, RangeMode::wrap, infinity},
        {"infinity above the lower bound", 1.0, 1, RangeMode::lowerBound, infinity},
        {"beyond single precision", 0.5, 1, RangeMode::lowerBound, 1.0e300},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        QvKnob knob;
        knob.setSize (152, 152);
        knob.setScale (c.scale);
        // Colour 1, the default in these cases, is the one every drawable look uses.
        knob.setColourIndex (c.colour);
        knob.setRangeMode (c.mode);
        knob.setValue (c.value);

        juce::Image image;
        EXPECT_NO_THROW (image = GuiTest::render (knob));
        EXPECT_EQ (highestAlpha (image), 0);
    }
}

// Colour 3 is drawable only in the small look, where it swaps in the red marker image on the same
// orbit as colour 1.
TEST (QvKnobPaintTest, ColourThreeDrawsTheSmallLooksRedPointerInTheSamePlace)
{
    QvKnob knob;
    knob.setSize (70, 70);
    knob.setScale (0.5);
    knob.setColourIndex (3);

    const auto centre = opaqueCentroid (GuiTest::render (knob));
    const auto angle = QvKnob::angleFor (0.4, RangeMode::clamp);

    EXPECT_NEAR (centre.x, 35.0 + 9.5 * std::sin (angle), 0.75);
    EXPECT_NEAR (centre.y, 35.0 - 9.5 * std::cos (angle), 0.75);
}

// Releasing unused images first lets the test start from an empty cache, whatever earlier tests
// rendered.
TEST (QvKnobPaintTest, EveryPaintFetchesItsImagesFromTheCacheAndKeepsNone)
{
    QvKnob large, small;
    large.setSize (152, 152);
    small.setSize (70, 70);
    small.setScale (0.5);

    juce::ImageCache::releaseUnusedImages();
    ASSERT_FALSE (isCached (BinaryData::KnobTop_png));

    // One render of each look loads the large texture and mark and the small wheel and marker. The
    // red marker stays unloaded because no knob here uses colour 3.
    GuiTest::render (large);
    GuiTest::render (small);

    EXPECT_TRUE (isCached (BinaryData::KnobTop_png));
    EXPECT_TRUE (isCached (BinaryData::ZRB_DistanceMark_png));
    EXPECT_TRUE (isCached (BinaryData::KnobSmallWheel_png));
    EXPECT_TRUE (isCached (BinaryData::KnobSmallMarker_png));
    EXPECT_FALSE (isCached (BinaryData::KnobSmallMarkerRed_png));

    // Nothing but the cache holds them, so they can go and come back.
    juce::ImageCache::releaseUnusedImages();
    EXPECT_FALSE (isCached (BinaryData::KnobTop_png));
    EXPECT_FALSE (isCached (BinaryData::KnobSmallWheel_png));
}

namespace
{
/** The knob's texture and pointer drawn straight from their images through
    their transforms at every paint, the way the knob drew them before it
    kept its layers: what the kept layers must give, pixel for pixel. */
juce::Image drawnDirectly (int size, double scale, std::int64_t colour, double value, float displayScale)
{
    // Chooses the large look by the same rule as the scale test: scale exactly 1.0.
    const auto large = scale == 1.0;
    const auto angle = QvKnob::angleFor (value, RangeMode::clamp);
    // These are the 20 degree and 40 degree ridge periods from the texture test, expressed in
    // radians.
    const auto period = large ? 0.3490658503988659 : 0.6981317007977318;
    // Reduces the angle into one ridge period, since the texture looks the same a period on. For
    // the large look at 0.4 the angle is -23.76 degrees; floor(-23.76 / 20) = -2, so turn = -23.76
    // + 40 = 16.24 degrees.
    const auto turn = (float)(angle - period * std::floor (angle / period));
    const auto a = (float)angle;

    const auto texture = large ? juce::ImageCache::getFromMemory (BinaryData::KnobTop_png,
                                                                  BinaryData::KnobTop_pngSize)
                               : juce::ImageCache::getFromMemory (BinaryData::KnobSmallWheel_png,
                                                                  BinaryData::KnobSmallWheel_pngSize);
    // The large look always uses the same mark, whatever the colour. The small look uses its
    // marker for colour 1 and the red marker otherwise, and this test only passes colours 1 and 3.
    const auto pointer =
        large         ? juce::ImageCache::getFromMemory (BinaryData::ZRB_DistanceMark_png,
                                                         BinaryData::ZRB_DistanceMark_pngSize)
        : colour == 1 ? juce::ImageCache::getFromMemory (BinaryData::KnobSmallMarker_png,
                                                         BinaryData::KnobSmallMarker_pngSize)
                      : juce::ImageCache::getFromMemory (BinaryData::KnobSmallMarkerRed_png,
                                                         BinaryData::KnobSmallMarkerRed_pngSize);

    // The image is sized in physical pixels: 152 logical pixels at display scale 2 give 304.
    const auto pixels = juce::roundToInt ((float)size * displayScale);
    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g (image);
    // Scaling the whole context lets both looks below use logical coordinates at any display
    // scale.
    g.addTransform (juce::AffineTransform::scale (displayScale));

    if (large)
    {
        // The texture turns only by the reduced angle, about (151, 151) in its own pixels, and is
        // then drawn at half size.
        g.drawImageTransformed (texture, juce::AffineTransform::rotation (turn, 151.0f, 151.0f).scaled (0.5f),
                                false);
        // The mark is first turned back by the angle about its own point (22, 22), halved and
        // placed at (64, 27). It is then turned forward by the angle about (75, 75) and shifted by
        // (-5, -4). The two rotations cancel in orientation, so the dot keeps its own look while
        // its position orbits.
        g.drawImageTransformed (pointer,
                                juce::AffineTransform::rotation (-a, 22.0f, 22.0f)
                                    .scaled (0.5f)
                                    .translated (64.0f, 27.0f)
                                    .rotated (a, 75.0f, 75.0f)
                                    .translated (-5.0f, -4.0f),
                                false);
    }
    else
    {
        g.drawImageTransformed (texture, juce::AffineTransform::rotation (turn, 70.0f, 70.0f).scaled (0.5f),
                                false);
        // This is the small look's pointer, built the same way as the large one around (35, 35),
        // with no final shift.
        g.drawImageTransformed (pointer,
                                juce::AffineTransform::rotation (-a, 11.0f, 11.0f)
                                    .scaled (0.5f)
                                    .translated (29.5f, 20.0f)
                                    .rotated (a, 35.0f, 35.0f),
                                false);
    }

    return image;
}
} // namespace

// The knob's kept layers must reproduce direct drawing exactly, at display scales 1 and 2. This
// covers the same value repeated, other values, and a return to 0.137 after the layers have moved
// on.
TEST (QvKnobPaintTest, KeptLayersGiveThePixelsOfDrawingTheImagesDirectlyAndFollowEveryChange)
{
    struct LookCase
    {
        const char* what;
        int size;
        double scale;
        std::int64_t colour;
    };

    const LookCase looks[] = {
        {"large", 152, 1.0, 1},
        {"small", 70, 0.5, 1},
        {"small, red pointer", 70, 0.5, 3},
    };

    for (const auto& look : looks)
    {
        for (auto displayScale : {1.0f, 2.0f})
        {
            QvKnob knob;
            knob.setSize (look.size, look.size);
            knob.setScale (look.scale);
            knob.setColourIndex (look.colour);

            // The same value twice: the second paint copies the kept layers.
            for (auto value : {0.0, 0.0, 0.137, 0.4, 0.4, 0.77, 1.0, 0.137})
            {
                SCOPED_TRACE (juce::String (look.what) + " at display scale " + juce::String (displayScale) +
                              ", value " + juce::String (value));

                knob.setValue (value);
                // createComponentSnapshot at a display scale renders at physical resolution, the
                // same size drawnDirectly produces.
                const auto painted = knob.createComponentSnapshot (knob.getLocalBounds(), true, displayScale);
                const auto expected = drawnDirectly (look.size, look.scale, look.colour, value, displayScale);

                // The width is compared first because countDifferences reads both images over the
                // painted image's dimensions.
                ASSERT_EQ (painted.getWidth(), expected.getWidth());
                EXPECT_EQ (countDifferences (painted, expected, 0), 0);
            }
        }
    }
}

//==============================================================================
//==============================================================================
namespace
{
/** A large knob in a window of its own, reporting to a recorder. */
struct QvKnobGestureTest : ::testing::Test
{
    // The 152-pixel size and the delegate are set before the members below open the window.
    QvKnobGestureTest()
    {
        knob.setSize (152, 152);
        knob.setDelegate (&delegate);
    }

    /** Lets a timed run end; fails when its dragEnded does not come. */
    void waitForRunToEnd()
    {
        // A running timer marks an open timed run, from the wheel or from a reset. The wait allows
        // up to 2000 ms for it to stop, and fails when the run's dragEnded never comes.
        EXPECT_TRUE (GuiTest::runMessageLoopUntil ([this] { return !knob.isTimerRunning(); }, 2000));
    }

    // Turns raw flags into ModifierKeys for the simulated mouse and wheel events.
    static juce::ModifierKeys keys (int flags) { return juce::ModifierKeys (flags); }

    static constexpr int shift = juce::ModifierKeys::shiftModifier;
    static constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    static constexpr int alt = juce::ModifierKeys::altModifier;

    // A point inside the knob. Drag changes are measured from the press, so only the offsets below
    // matter.
    const juce::Point<float> centre{76.0f, 76.0f};

    // Members are built in this order and destroyed in reverse: the mouse and window go first,
    // then the knob, and the recorder last, so the recorder outlives every report.
    RecordingDelegate delegate;
    QvKnob knob;
    GuiTest::DesktopWindow window{knob};
    GuiTest::Mouse mouse{knob};
};
} // namespace

// Each pixel right or up adds 1/200 of the range. The first 20 pixels right give 0.5, and 20 up
// give 0.6, so 40 pixels move the value a fifth.
TEST_F (QvKnobGestureTest, ADragReportsStartEveryMoveAndEndAndMovesAFifthOfTheRangePerFortyPixels)
{
    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (20.0f, 0.0f));
    mouse.dragTo (centre + juce::Point<float> (20.0f, -20.0f));
    mouse.release (centre + juce::Point<float> (20.0f, -20.0f));

    EXPECT_EQ (delegate.text(), "started, changed 0.5000, changed 0.6000, ended");
}

// 60 right adds 0.3 and 60 down takes it off again. The move still reaches the delegate as
// "changed" at the unchanged 0.4.
TEST_F (QvKnobGestureTest, ADragAsFarRightAsDownLeavesTheValueButStillReportsIt)
{
    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (60.0f, 60.0f));
    mouse.release (centre + juce::Point<float> (60.0f, 60.0f));

    EXPECT_EQ (delegate.text(), "started, changed 0.4000, ended");
}

// From 0.9, 70 pixels up would add 0.35, so the value clamps at 1.0. Coming back 10 pixels down
// then gives 0.95, not 1.2. Movement past the top is dropped, not banked.
TEST_F (QvKnobGestureTest, MovementBeyondTheTopOfTheRangeIsNotRemembered)
{
    knob.setValue (0.9);

    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (0.0f, -70.0f)); // 50 pixels past the top
    mouse.dragTo (centre + juce::Point<float> (0.0f, -60.0f));
    mouse.release (centre + juce::Point<float> (0.0f, -60.0f));

    EXPECT_EQ (delegate.text(), "started, changed 1.0000, changed 0.9500, ended");
}

// Shift at the press makes a fine drag, with or without Ctrl or Alt: 20 pixels move 0.005 instead
// of 0.1, a twentieth. Ctrl without Shift, alone or with Alt, reports nothing. Alt alone opens a
// reset run.
TEST_F (QvKnobGestureTest, ModifiersAtThePressChooseBetweenDragFineDragResetAndNothing)
{
    struct PressCase
    {
        const char* what;
        int flags;
        const char* reports; // for a press, a 20 pixel drag right and a release
    };

    const PressCase cases[] = {
        {"plain", 0, "started, changed 0.5000, ended"},
        {"right button", juce::ModifierKeys::rightButtonModifier, "started, changed 0.5000, ended"},
        {"Shift", shift, "started, changed 0.4050, ended"},
        {"Ctrl+Shift", ctrl | shift, "started, changed 0.4050, ended"},
        {"Alt+Shift", alt | shift, "started, changed 0.4050, ended"},
        {"Ctrl+Alt+Shift", ctrl | alt | shift, "started, changed 0.4050, ended"},
        {"Ctrl", ctrl, ""},
        {"Ctrl+Alt", ctrl | alt, ""},
        {"Alt", alt, "started, reset, ended"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        delegate.reports.clear();
        knob.setValue (0.4);

        mouse.press (centre, keys (c.flags));
        mouse.dragTo (centre + juce::Point<float> (20.0f, 0.0f), keys (c.flags));
        mouse.release (centre + juce::Point<float> (20.0f, 0.0f), keys (c.flags));
        // Needed for the Alt case, whose "ended" comes from the timer. In the other cases the
        // timer is stopped, so the wait returns immediately.
        waitForRunToEnd();

        EXPECT_EQ (delegate.text(), c.reports);

        // Far enough apart in time that the next press is no double-click.
        GuiTest::runMessageLoop (500);
    }
}

// The keys of each event scale that event's movement. 40 pixels with Ctrl give 0.2 / 20 = 0.01,
// reaching 0.41. The next 20 pixels without keys give 0.1, reaching 0.51.
TEST_F (QvKnobGestureTest, FineModeFollowsTheKeysHeldAtEachDragEvent)
{
    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (40.0f, 0.0f), keys (ctrl));
    mouse.dragTo (centre + juce::Point<float> (60.0f, 0.0f));
    mouse.release (centre + juce::Point<float> (60.0f, 0.0f));

    EXPECT_EQ (delegate.text(), "started, changed 0.4100, changed 0.5100, ended");
}

// Each of the two clicks is a drag that does not move. The double-click then opens a reset run,
// which reports "reset" at once and "ended" only when its timer fires.
TEST_F (QvKnobGestureTest, ADoubleClickIsTwoEmptyDragsThenAResetThatEndsAHundredMillisecondsLater)
{
    mouse.doubleClick (centre);

    EXPECT_EQ (delegate.text(), "started, ended, started, ended, started, reset");

    waitForRunToEnd();
    EXPECT_EQ (delegate.text(), "started, ended, started, ended, started, reset, ended");
    EXPECT_EQ (knob.getValue(), 0.4) << "the delegate, not the knob, sets the default";
}

// The first Alt-click opens a reset run that is still pending.
TEST_F (QvKnobGestureTest, AnAltClickOpensAResetRunThatADoubleClickInsideItExtends)
{
    mouse.click (centre, keys (alt));
    EXPECT_EQ (delegate.text(), "started, reset");

    // The second Alt-click within the double-click time is also a
    // double-click: two more resets, one run.
    mouse.click (centre, keys (alt));
    waitForRunToEnd();

    // The second Alt-click adds its own reset and a double-click reset. The run stays open across
    // both, so there is a single "ended".
    EXPECT_EQ (delegate.text(), "started, reset, reset, reset, ended");
}

// A wheel step of 0.5 moves 0.05, a tenth of its delta. Each step keeps the run open, so three
// steps give one "started" and, after the last step, one "ended".
TEST_F (QvKnobGestureTest, WheelStepsFiftyMillisecondsApartMakeOneGesture)
{
    // The run ends 100 ms after its last step. On a machine with every core
    // busy this thread can be kept from running for longer than that between
    // two steps; such an attempt shows nothing either way and is made again.
    constexpr double runEndDelayMs = 100.0;
    bool measured = false;

    for (int attempt = 0; attempt < 5 && !measured; ++attempt)
    {
        delegate.reports.clear();
        knob.setValue (0.4);

        // The gap is measured from the end of one step to the start of the next. That includes the
        // 50 ms of message loop between them, which is where a stall would hide.
        auto last = juce::Time::getMillisecondCounterHiRes();
        double longestGap = 0.0;
        const auto step = [&] (float deltaY)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestGap = std::max (longestGap, now - last);
            mouse.wheel (centre, 0.0f, deltaY);
            last = juce::Time::getMillisecondCounterHiRes();
        };

        step (0.5f);
        GuiTest::runMessageLoop (50);
        step (0.5f);
        GuiTest::runMessageLoop (50);
        step (-0.25f);
        // Captured before the wait, to show that no "ended" has been reported between steps.
        const auto reports = delegate.text();

        waitForRunToEnd();

        // A gap close to the end delay could let the run end between steps, so such an attempt
        // proves nothing and is made again.
        if (longestGap >= runEndDelayMs - 10.0)
            continue;

        measured = true;
        EXPECT_EQ (reports, "started, changed 0.4500, changed 0.5000, changed 0.4750");
        EXPECT_EQ (delegate.text(), "started, changed 0.4500, changed 0.5000, changed 0.4750, ended");
    }

    EXPECT_TRUE (measured) << "in 5 attempts this thread was held up for 90 ms or more between steps";
}

TEST_F (QvKnobGestureTest, ATimerCallbackThatComesEarlyDoesNotEndTheRun)
{
    // JUCE's timer thread may call back well before the interval, when it
    // last woke long before the timer started (a busy machine).
    mouse.wheel (centre, 0.0f, 0.5f);
    // Calling the callback straight after a step, long before 100 ms have passed, must leave the
    // run open and the timer running.
    knob.timerCallback();
    mouse.wheel (centre, 0.0f, 0.5f);

    EXPECT_EQ (delegate.text(), "started, changed 0.4500, changed 0.5000");
    EXPECT_TRUE (knob.isTimerRunning());

    waitForRunToEnd();
    EXPECT_EQ (delegate.text(), "started, changed 0.4500, changed 0.5000, ended");
}

TEST_F (QvKnobGestureTest, EachWheelEventMovesTheValueByItsStepOrNotAtAll)
{
    struct WheelCase
    {
        const char* what;
        double start;
        float deltaX;
        float deltaY;
        int flags;
        const char* reports;
    };

    const auto nanStep = std::numeric_limits<float>::quiet_NaN();
    const auto infiniteStep = std::numeric_limits<float>::infinity();

    const WheelCase cases[] = {
        {"away from the user", 0.4, 0.0f, 0.5f, 0, "started, changed 0.4500, ended"},
        {"towards the user", 0.4, 0.0f, -0.5f, 0, "started, changed 0.3500, ended"},
        {"fine with Shift", 0.4, 0.0f, 0.5f, shift, "started, changed 0.4025, ended"},
        {"fine with Ctrl", 0.4, 0.0f, -0.5f, ctrl, "started, changed 0.3975, ended"},
        {"down at the bottom", 0.0, 0.0f, -0.5f, 0, "started, changed 0.0000, ended"},
        {"horizontal only", 0.4, 1.0f, 0.0f, 0, "started, ended"},
        {"of unknown size", 0.4, 0.0f, nanStep, 0, ""},
        {"of infinite size", 0.4, 0.0f, infiniteStep, 0, ""},
        {"of infinite size down", 0.4, 0.0f, -infiniteStep, 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        delegate.reports.clear();
        knob.setValue (c.start);

        mouse.wheel (centre, c.deltaX, c.deltaY, keys (c.flags));
        waitForRunToEnd();

        EXPECT_EQ (delegate.text(), c.reports);
        EXPECT_TRUE (std::isfinite (knob.getValue()));
    }
}

// A wheel event while the button is down neither starts a timer nor moves the value. The drag
// alone reports.
TEST_F (QvKnobGestureTest, TheWheelIsIgnoredDuringADrag)
{
    mouse.press (centre);
    mouse.wheel (centre, 0.0f, 0.5f);
    mouse.dragTo (centre + juce::Point<float> (20.0f, 0.0f));
    mouse.release (centre + juce::Point<float> (20.0f, 0.0f));

    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_EQ (delegate.text(), "started, changed 0.5000, ended");
}

// A wheel run at 0.45 is open when the press starts a drag, and the wheel run's "ended" arrives
// between the drag's "started" and its move to 0.55. The reports are therefore not nested gesture
// by gesture.
TEST_F (QvKnobGestureTest, ADragThatStartsDuringAWheelRunOverlapsItsEnd)
{
    // The press must come while the wheel run lasts (100 ms). A loaded machine
    // can stall the message loop for longer than that; the run is then tried
    // again rather than pressed after its end.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        delegate.reports.clear();
        knob.setValue (0.4);
        mouse.wheel (centre, 0.0f, 0.5f);
        GuiTest::runMessageLoop (20); // JUCE's own follow-up to the wheel event, a move without a button

        // Leaves the loop once a wheel run has survived the short wait. Otherwise the finished run
        // is drained and the attempt is made again.
        if (knob.isTimerRunning())
            break;

        waitForRunToEnd();
    }

    ASSERT_TRUE (knob.isTimerRunning()) << "no wheel run outlasted 20 ms of the message loop";
    mouse.press (centre);
    waitForRunToEnd(); // the wheel run's end arrives while the button is down
    mouse.dragTo (centre + juce::Point<float> (20.0f, 0.0f));
    mouse.release (centre + juce::Point<float> (20.0f, 0.0f));

    EXPECT_EQ (delegate.text(), "started, changed 0.4500, started, ended, changed 0.5500, ended");
}

// With no delegate, a drag still adds 0.1 and a wheel step 0.05, giving 0.55. An Alt-click or a
// double-click then opens no timed run.
TEST_F (QvKnobGestureTest, WithoutADelegateDragsAndWheelStillMoveTheValueAndResetsDoNothing)
{
    knob.setDelegate (nullptr);

    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (20.0f, 0.0f));
    mouse.release (centre + juce::Point<float> (20.0f, 0.0f));
    mouse.wheel (centre, 0.0f, 0.5f);
    waitForRunToEnd();
    EXPECT_NEAR (knob.getValue(), 0.55, 1e-6);

    // These waits keep the clicks apart from each other and from the earlier gestures, so none of
    // them counts as a double-click by accident.
    GuiTest::runMessageLoop (500);
    mouse.click (centre, keys (alt));
    EXPECT_FALSE (knob.isTimerRunning());

    GuiTest::runMessageLoop (500);
    mouse.doubleClick (centre);
    EXPECT_FALSE (knob.isTimerRunning());
    EXPECT_TRUE (delegate.reports.isEmpty());
}

// The knob, and then its window, are destroyed while the wheel run's end is still pending.
TEST (QvKnobLifetimeTest, AKnobDestroyedDuringAWheelRunSendsNoLateEnd)
{
    RecordingDelegate delegate;
    {
        auto knob = std::make_unique<QvKnob>();
        knob->setSize (152, 152);
        knob->setDelegate (&delegate);
        GuiTest::DesktopWindow window (*knob);
        GuiTest::Mouse (*knob).wheel ({76.0f, 76.0f}, 0.0f, 0.5f);
    }

    // 250 ms is longer than the 100 ms delay after which the run would have ended. An end left
    // pending by the destroyed knob would therefore have shown up here as "ended".
    GuiTest::runMessageLoop (250);

    EXPECT_EQ (delegate.text(), "started, changed 0.4500");
}
