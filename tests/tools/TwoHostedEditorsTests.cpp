// Two instances of the built module with their editors open in one host
// process, as in a host that gives every plug-in view the same run loop (the
// project's own host, through JUCE's hosting, does): closing one editor must
// leave the other running. Input reaches the editor through the X server
// (XTest, by xdotool), as a user's does.

#include "HostedEditorWindow.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace brevolta;

namespace
{
/** Moves the pointer through the X server with xdotool: presses the left
    button at from, drags in steps to to and lets go there (screen
    coordinates). False when xdotool could not be run. */
bool dragThroughTheXServer (juce::Point<int> from, juce::Point<int> to)
{
    juce::StringArray command{"xdotool", "mousemove", "--sync", juce::String (from.x), juce::String (from.y),
                              "mousedown", "1"};

    for (int step = 1; step <= 6; ++step)
    {
        const auto at = from + (to - from) * step / 6;
        command.addArray ({"sleep", "0.02", "mousemove", "--sync", juce::String (at.x), juce::String (at.y)});
    }

    command.addArray ({"mouseup", "1"});

    juce::ChildProcess xdotool;

    if (!xdotool.start (command, juce::ChildProcess::wantStdErr))
        return false;

    // The editor takes the events when the message loop runs next: they wait
    // in the plug-in's connection to the X server.
    return xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
}

/** True when the two pictures differ anywhere within the area. */
bool differWithin (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

class TwoHostedEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A module whose update check asks the maker's site must never be
        // opened by a test.
        if (juce::String (BREVOLTA_MODULE_UPDATE_HOST).isNotEmpty())
            GTEST_SKIP() << "This build's module checks for updates at " << BREVOLTA_MODULE_UPDATE_HOST
                         << "; configure with -DBREVOLTA_UPDATE_HOST= to run the editor's integration tests";

        for (auto* plugin : {&first, &second})
        {
            juce::String error;
            *plugin = HostedPlugin::load (juce::File (BREVOLTA_VST3_MODULE_PATH), 48000.0, 512, error);
            ASSERT_NE (*plugin, nullptr) << error;
        }
    }

    /** Runs the message loop until the condition holds, for up to five
        seconds (a loaded machine may be slow to map and draw a window). */
    static bool becomesTrue (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 5000; waited += 50)
        {
            HostedEditorWindow::runMessageLoop (50);

            if (condition())
                return true;
        }

        return false;
    }

    std::unique_ptr<HostedPlugin> first, second;
};

// The distance knob's centre and the distance value's text, in the editor.
const juce::Point<int> distanceKnobCentre{165, 378};
const juce::Rectangle<int> distanceValueText{90, 478, 150, 15};
} // namespace

TEST_F (TwoHostedEditors, ClosingOneLeavesTheOtherRunningItsTimerAndTakingADrag)
{
    juce::String error;
    // The window that stays open is the one opened last, on top and wholly
    // on the screen.
    auto closing = HostedEditorWindow::open (first->getInstance(), error, {10, 10});
    ASSERT_NE (closing, nullptr) << error;
    auto staying = HostedEditorWindow::open (second->getInstance(), error, {500, 420});
    ASSERT_NE (staying, nullptr) << error;

    auto* distance = second->findParameter ("D");
    ASSERT_NE (distance, nullptr);

    // Both editors run: the open one redraws a value the host sets.
    const auto before = staying->capture();
    ASSERT_TRUE (distance->getCurrentValueAsText().isNotEmpty());
    distance->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (becomesTrue ([&] { return differWithin (staying->capture(), before, distanceValueText); }))
        << "the editor does not redraw while both are open";

    // The first instance's view goes, as when a host removes the plug-in or
    // switches it to its generic view.
    closing.reset();
    HostedEditorWindow::runMessageLoop (200);

    // Its timer still runs: a value set by the host shows.
    const auto afterClosing = staying->capture();
    distance->setValueNotifyingHost (0.9f);
    EXPECT_TRUE (
        becomesTrue ([&] { return differWithin (staying->capture(), afterClosing, distanceValueText); }))
        << "the editor left open no longer redraws";

    // And it takes a drag: up raises the distance.
    const auto valueBeforeDrag = distance->getValue();
    const auto knob = staying->getEditor().getScreenPosition() + distanceKnobCentre;
    ASSERT_TRUE (dragThroughTheXServer (knob, knob + juce::Point<int> (0, -80)))
        << "xdotool is needed (scripts/install-deps installs it)";
    EXPECT_TRUE (becomesTrue ([&] { return distance->getValue() > valueBeforeDrag; }))
        << "the drag did not reach the editor left open";
}
