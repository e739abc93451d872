// The input and rendering that every editor test relies on behave as a real
// window's: these checks fail first when the display or the event path is
// broken, before any control's test does.

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace brevolta;

namespace
{
class EventLog final : public juce::Component
{
public:
    EventLog()
    {
        setSize (100, 80);
        // Without wanting focus, the grabKeyboardFocus call in the key test would not give this
        // component focus, and no key press would reach keyPressed.
        setWantsKeyboardFocus (true);
    }

    juce::StringArray events;
    juce::Point<int> lastScreenPosition;

    void mouseDown (const juce::MouseEvent& e) override
    {
        // The modifier suffix is added only on "down", so "down shift ctrl" shows that both keys
        // reached the press itself.
        events.add ("down" + modifierText (e.mods));
        // The integer screen position is recorded so that the position test can compare
        // differences, which cancels out wherever the window sits on the screen.
        lastScreenPosition = e.getScreenPosition();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        events.add ("drag");
        lastScreenPosition = e.getScreenPosition();
    }

    void mouseUp (const juce::MouseEvent&) override { events.add ("up"); }
    void mouseDoubleClick (const juce::MouseEvent&) override { events.add ("double"); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        // A wheel deltaY of 0.5f becomes the text "wheel 0.5", which the order test expects.
        events.add ("wheel " + juce::String (wheel.deltaY));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        events.add ("key " + key.getTextDescription());
        // Returning true marks the key as used by this component.
        return true;
    }

    void paint (juce::Graphics& g) override
    {
        // The red background with a 5 x 5 blue square at (10, 20) is sampled by the render test at
        // (0, 0) and at (12, 22), inside the square.
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::blue);
        g.fillRect (10, 20, 5, 5);
    }

private:
    // Builds the suffix in the fixed order shift, ctrl, alt, right, each preceded by a space. With
    // no modifiers it returns an empty string, so a plain press logs just "down".
    static juce::String modifierText (juce::ModifierKeys mods)
    {
        juce::String text;
        if (mods.isShiftDown())
            text << " shift";
        if (mods.isCtrlDown())
            text << " ctrl";
        if (mods.isAltDown())
            text << " alt";
        if (mods.isRightButtonDown())
            text << " right";
        return text;
    }
};

// Members are built in declaration order, so log exists before the window and mouse that take it,
// and it is destroyed after them.
struct GuiTestSupportTest : ::testing::Test
{
    EventLog log;
    GuiTest::DesktopWindow window{log};
    GuiTest::Mouse mouse{log};
};
} // namespace

TEST_F (GuiTestSupportTest, ClicksDragsAndWheelReachTheComponentInJuceOrder)
{
    mouse.press ({10, 10});
    mouse.dragTo ({30, 12});
    mouse.release ({30, 12});
    mouse.wheel ({10, 10}, 0.0f, 0.5f);

    // A single press gives no "double", and the wheel event comes after "up".
    EXPECT_EQ (log.events.joinIntoString (","), "down,drag,up,wheel 0.5");
}

TEST_F (GuiTestSupportTest, ScreenPositionsFollowTheMouseInWholePixels)
{
    mouse.press ({10, 10});
    const auto start = log.lastScreenPosition;
    mouse.dragTo ({40, 5});
    mouse.release ({40, 5});

    // Moving from (10, 10) to (40, 5) must give a difference of exactly (30, -5).
    EXPECT_EQ (log.lastScreenPosition - start, juce::Point<int> (30, -5));
}

TEST_F (GuiTestSupportTest, TwoQuickClicksMakeADoubleClickAfterTheSecondRelease)
{
    mouse.doubleClick ({10, 10});

    // The "double" entry is logged only after the second "up", not at the second "down".
    EXPECT_EQ (log.events.joinIntoString (","), "down,up,down,up,double");
}

TEST_F (GuiTestSupportTest, ModifierKeysAndButtonsTravelWithTheEvent)
{
    mouse.click ({10, 10}, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
    mouse.click ({10, 10}, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    mouse.click ({10, 10}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    // Three clicks give at least six events, a down and an up each. So events[0] is the first
    // press and events[2] is the second. The right-button press is found by its value rather than
    // by an index.
    ASSERT_GE (log.events.size(), 6);
    EXPECT_EQ (log.events[0], "down shift ctrl");
    EXPECT_EQ (log.events[2], "down alt");
    EXPECT_TRUE (log.events.contains ("down right"));
}

TEST_F (GuiTestSupportTest, KeyPressesReachTheFocusedComponent)
{
    log.grabKeyboardFocus();
    // Focus arrives through the message loop, so the loop runs until hasKeyboardFocus (false)
    // holds for the component itself, or until 2000 ms have passed.
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([this] { return log.hasKeyboardFocus (false); }, 2000));

    GuiTest::pressKey (log, juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::typeText (log, "a");

    // getTextDescription reports the typed "a" as "A".
    EXPECT_EQ (log.events.joinIntoString (","), "key return,key A");
}

TEST_F (GuiTestSupportTest, TimersRunInsideTheMessageLoop)
{
    int ticks = 0;
    struct Counter final : juce::Timer
    {
        // The counter holds a reference to ticks, so the test reads the count through the local
        // variable.
        int& count;
        explicit Counter (int& c) : count (c) {}
        void timerCallback() override { ++count; }
    } counter (ticks);

    counter.startTimer (20);
    GuiTest::runMessageLoop (150);
    counter.stopTimer();

    // A 20 ms timer over a 150 ms loop could fire about seven times; the test requires only three,
    // which leaves room for slow scheduling.
    EXPECT_GE (ticks, 3);
}

TEST_F (GuiTestSupportTest, RenderingGivesThePaintedPixels)
{
    const auto image = GuiTest::render (log);

    EXPECT_EQ (image.getWidth(), 100);
    EXPECT_EQ (image.getHeight(), 80);
    EXPECT_TRUE (GuiTest::isNear (image.getPixelAt (0, 0), juce::Colours::red));
    EXPECT_TRUE (GuiTest::isNear (image.getPixelAt (12, 22), juce::Colours::blue));
}
