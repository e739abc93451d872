// The units switch under real clicks and wheel events, and where it draws
// its thumb.

#include "QvSwitch.h"

#include "BinaryData.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brevolta;

namespace
{
// Records "on" or "off" for each report, reading the state at the time of the call, so the joined
// text shows both the order and the count.
struct RecordingListener final : QvSwitchListener
{
    juce::StringArray reports;

    void switchChanged (QvSwitch* source) override { reports.add (source->getState() ? "on" : "off"); }

    juce::String text() const { return reports.joinIntoString (", "); }
};

struct QvSwitchTest : ::testing::Test
{
    // Set in the body, after every member is built; members are built in declaration order, so the
    // switch exists before the window and mouse that are given it.
    QvSwitchTest() { unitsSwitch.setListener (&listener); }

    // The centre of the right 20 × 20 cell, where the painting test finds the thumb while the
    // switch is on.
    const juce::Point<float> thumb{30.0f, 10.0f};

    RecordingListener listener;
    QvSwitch unitsSwitch;
    GuiTest::DesktopWindow window{unitsSwitch};
    GuiTest::Mouse mouse{unitsSwitch};
};

/** The alpha-weighted centre of everything drawn. */
juce::Point<double> centroid (const juce::Image& image)
{
    double sum = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = image.getPixelAt (x, y).getAlpha();
            sum += alpha;
            // Each pixel counts at its centre, so a pixel at column 29 weighs in at 29.5; an
            // evenly drawn cell spanning x 20 to 39 gives 30.
            sumX += alpha * (x + 0.5);
            sumY += alpha * (y + 0.5);
        }

    return {sumX / sum, sumY / sum};
}

/** Pixels drawn outside the rectangle. */
int countDrawnOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    // Any pixel with nonzero alpha outside the rectangle counts, however faint.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                ++count;

    return count;
}
} // namespace

TEST_F (QvSwitchTest, ANewSwitchIsOnAndSixtyByForty)
{
    const QvSwitch fresh;

    // A new switch starts on, at 60 × 40.
    EXPECT_TRUE (fresh.getState());
    EXPECT_EQ (fresh.getWidth(), 60);
    EXPECT_EQ (fresh.getHeight(), 40);
}

TEST_F (QvSwitchTest, AnyPressTogglesAndReportsOnce)
{
    // The first click turns it off.
    mouse.click (thumb);
    EXPECT_FALSE (unitsSwitch.getState());
    // The 500 ms pause keeps the next press from joining this one as its second click.
    GuiTest::runMessageLoop (500); // no double-click

    mouse.click (thumb, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (unitsSwitch.getState());
    GuiTest::runMessageLoop (500);

    // A press far from the thumb, with modifiers held, toggles it as well.
    mouse.click ({55.0f, 35.0f},
                 juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
    EXPECT_FALSE (unitsSwitch.getState());

    // One report per press, in order.
    EXPECT_EQ (listener.text(), "off, on, off");
}

TEST_F (QvSwitchTest, ADoubleClickTogglesTwiceAndEndsWhereItBegan)
{
    // Each of the two presses toggles: on, off, on.
    mouse.doubleClick (thumb);

    EXPECT_TRUE (unitsSwitch.getState());
    EXPECT_EQ (listener.text(), "off, on");
}

TEST_F (QvSwitchTest, TheWheelTowardsTheUserTurnsItOnAwayOffAndEveryEventIsReported)
{
    struct WheelCase
    {
        const char* what;
        bool start;
        float deltaX;
        float deltaY;
        bool expected;
    };

    // A wheel step of unknown size.
    const auto nanStep = std::numeric_limits<float>::quiet_NaN();

    // A vertical step away from the user turns it off and towards the user on; a purely horizontal
    // step turns it off; a NaN step leaves it on. Each event is reported even when the state
    // stays.
    const WheelCase cases[] = {
        {"away from the user", true, 0.0f, 0.5f, false}, {"away, already off", false, 0.0f, 0.5f, false},
        {"towards the user", false, 0.0f, -0.5f, true},  {"horizontal only", false, 1.0f, 0.0f, false},
        {"of unknown size", true, 0.0f, nanStep, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        unitsSwitch.setState (c.start);
        listener.reports.clear();

        mouse.wheel (thumb, c.deltaX, c.deltaY);

        EXPECT_EQ (unitsSwitch.getState(), c.expected);
        // One report per wheel event, whether the state changed or not.
        EXPECT_EQ (listener.reports.size(), 1);
    }
}

TEST_F (QvSwitchTest, SetStateMovesTheThumbWithoutAReport)
{
    // setState moves the thumb without telling the listener.
    unitsSwitch.setState (false);

    EXPECT_FALSE (unitsSwitch.getState());
    EXPECT_TRUE (listener.reports.isEmpty());
}

TEST_F (QvSwitchTest, WithoutAListenerClicksAndWheelStillMoveIt)
{
    // With no listener, presses and the wheel still toggle it.
    unitsSwitch.setListener (nullptr);

    mouse.click (thumb);
    EXPECT_FALSE (unitsSwitch.getState());
    mouse.wheel (thumb, 0.0f, -0.5f);
    EXPECT_TRUE (unitsSwitch.getState());
}

TEST (QvSwitchPaintTest, TheThumbSitsCentredInTheRightCellWhenOnAndTheLeftWhenOffAndTheTrackLeavesNoMark)
{
    QvSwitch unitsSwitch;

    for (const bool on : {true, false})
    {
        SCOPED_TRACE (on ? "on" : "off");

        unitsSwitch.setState (on);
        const auto image = GuiTest::render (unitsSwitch);
        // The thumb's cell: the right 20 × 20 square when on, the left one when off.
        const auto cell = juce::Rectangle<int> (on ? 20 : 0, 0, 20, 20);

        const auto centre = centroid (image);
        // The drawing's weighted centre must lie within 0.75 pixels of the cell's centre.
        EXPECT_NEAR (centre.x, on ? 30.0 : 10.0, 0.75);
        EXPECT_NEAR (centre.y, 10.0, 0.75);
        // Nothing is drawn outside the cell, so the track leaves no visible pixel.
        EXPECT_EQ (countDrawnOutside (image, cell), 0);
    }
}

TEST (QvSwitchPaintTest, EveryPaintFetchesItsImagesFromTheCacheAndKeepsNone)
{
    QvSwitch unitsSwitch;
    // Looks an image up by a key built from the address of its embedded data.
    auto isCached = [] (const void* data)
    { return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int)data).isValid(); };

    // Emptying unused entries first means anything found afterwards was put there by this render.
    juce::ImageCache::releaseUnusedImages();
    GuiTest::render (unitsSwitch);

    EXPECT_TRUE (isCached (BinaryData::SwitchBase_png));
    EXPECT_TRUE (isCached (BinaryData::SwitchTop_png));

    juce::ImageCache::releaseUnusedImages();
    // After another release the top image is gone, so the switch keeps no reference to it between
    // paints.
    EXPECT_FALSE (isCached (BinaryData::SwitchTop_png));
}
