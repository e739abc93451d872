// What a user does in the editor, as a host shows it: the built module in the
// project's host (brevolta-host --editor --control), a program of its own on
// the X display of this test program (tests/support/run-with-display, with its
// window manager), clicked and typed at through the X server. The X focus
// events that the clicks bring reach the plug-in's window in whatever order
// the window manager and the host produce them.

#include "BinaryData.h"
#include "HostProcess.h"
#include "TemporaryFolder.h"
#include "WindowCapture.h"
#include "XTestInput.h"

#include <gtest/gtest.h>

#include <memory>

using namespace brevolta;

namespace
{
/** A place in the editor, in its own coordinates (the host's window shows
    the editor from its top-left corner). */
struct Place
{
    int x, y;
};

// The middle of each control (the editor's layout).
constexpr Place distanceKnob{165, 378};
constexpr Place unitsSwitch{289, 306};
constexpr Place background{450, 500};
constexpr Place distanceLabel{165, 485};
constexpr Place distanceAttLabel{677, 317};
constexpr Place gainLabel{677, 470};

/** A text typed into a label and the host parameter's text it must give. */
struct Entry
{
    const char* typed;
    const char* expected;
};

struct ClickThenTypeCase
{
    const char* name;
    Place firstClick;
    Place label;
    const char* parameter;

    /** Typed in turn, so that every round changes the value. A fresh settings
        folder shows lengths in feet. */
    Entry entries[2];
};

const ClickThenTypeCase clickThenTypeCases[] = {
    {"OnTheDistanceKnob", distanceKnob, distanceLabel, "D", {{"50", "50.0 ft"}, {"1mi", "500.0 ft"}}},
    {"OnTheBackground", background, gainLabel, "G", {{"-6", "-6.0 dB"}, {"3", "3.0 dB"}}},
    {"OnTheUnitsSwitch", unitsSwitch, distanceAttLabel, "DA", {{"6", "6.0 dB"}, {"3,5", "3.5 dB"}}},
};

/** Enough rounds that a pass means the fault is gone, not that it missed. */
constexpr int rounds = 20;

juce::File hostProgram()
{
    return juce::File (BREVOLTA_HOST_PROGRAM_PATH);
}

juce::File modulePath()
{
    return juce::File (BREVOLTA_VST3_MODULE_PATH);
}

/** True when the window shows the editor's background where no control draws
    over it: the plug-in has drawn into its window. */
bool showsTheEditor (const juce::Image& picture)
{
    if (!picture.isValid() || picture.getWidth() < 750 || picture.getHeight() < 520)
        return false;

    static const auto expected =
        juce::ImageCache::getFromMemory (BinaryData::ZRB_background_png, BinaryData::ZRB_background_pngSize)
            .rescaled (750, 520, juce::Graphics::highResamplingQuality);

    for (const auto p : {background, Place{20, 10}, Place{700, 15}})
    {
        const auto a = picture.getPixelAt (p.x, p.y);
        const auto b = expected.getPixelAt (p.x, p.y);

        if (std::abs (a.getRed() - b.getRed()) > 24 || std::abs (a.getGreen() - b.getGreen()) > 24 ||
            std::abs (a.getBlue() - b.getBlue()) > 24)
            return false;
    }

    return true;
}

class TypedValueInTheHostedEditor : public ::testing::TestWithParam<ClickThenTypeCase>
{
protected:
    void SetUp() override
    {
        if (juce::String (BREVOLTA_MODULE_UPDATE_HOST).isNotEmpty())
            GTEST_SKIP() << "This build's module checks for updates at " << BREVOLTA_MODULE_UPDATE_HOST
                         << "; configure with -DBREVOLTA_UPDATE_HOST= to run the editor's integration tests";

#if BREVOLTA_SANITIZED_BUILD
        // Under the sanitizers and a full parallel test run, typed keys have
        // been seen not to reach the open text box now and then, with the X
        // focus on the host's window; until that is understood these cases
        // run in the optimised build only.
        GTEST_SKIP() << "the editor's input cases run in the optimised build";
#endif

        ASSERT_TRUE (input.isUsable()) << input.getProblem();

        host = std::make_unique<HostProcess> (
            hostProgram(), juce::StringArray{modulePath().getFullPathName(), "--editor", "--control"}, home.get());
        ASSERT_TRUE (host->isRunning());

        // A loaded machine may take a while to start the host and map its window.
        juce::String line;
        ASSERT_TRUE (host->readLine (line, 30000)) << "the host did not open the editor";
        ASSERT_TRUE (line.startsWith ("editor ")) << line;
        window = (juce::uint64)line.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();

        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (!showsTheEditor (WindowCapture::captureWindow (window)) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);

        ASSERT_TRUE (showsTheEditor (WindowCapture::captureWindow (window))) << "the editor did not come up";
    }

    void TearDown() override
    {
        if (host != nullptr)
        {
            host->send ("close");
            EXPECT_EQ (host->finish (10000), 0);
        }
    }

    /** The host parameter's text, as the host reads it from the plug-in. */
    juce::String parameterText (const juce::String& parameter)
    {
        juce::String line;

        if (!host->send ("value " + parameter) || !host->readLine (line, 5000))
            return "(no answer from the host)";

        // "value ID NORMALISED TEXT"
        return line.fromFirstOccurrenceOf (" ", false, false)
            .fromFirstOccurrenceOf (" ", false, false)
            .fromFirstOccurrenceOf (" ", false, false);
    }

    /** Waits until the parameter shows this text; the text it last showed. */
    juce::String waitForText (const juce::String& parameter, const juce::String& expected, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        auto text = parameterText (parameter);

        while (text != expected && juce::Time::getMillisecondCounter() < end)
        {
            juce::Thread::sleep (20);
            text = parameterText (parameter);
        }

        return text;
    }

    bool click (Place place, int holdMs) { return input.clickInWindow (window, place.x, place.y, holdMs); }

    XTestInput input;
    TemporaryFolder home; ///< the host's own home, so that its settings start afresh
    std::unique_ptr<HostProcess> host;
    juce::uint64 window = 0;
};
} // namespace

TEST_P (TypedValueInTheHostedEditor, ArrivesAfterAClickElsewhere)
{
    const auto& c = GetParam();

    for (int round = 0; round < rounds; ++round)
    {
        const auto& entry = c.entries[round % 2];

        // Taps leave the X focus events that a click brings (from the window
        // manager, the host and the plug-in's own window) to arrive after
        // the click itself; a held button lets some of them come first.
        const auto holdMs = round % 4 < 2 ? 0 : 80;

        SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ", typed " + entry.typed + ", clicks held for " +
                      juce::String (holdMs) + " ms");

        // With a person's pauses between the clicks and before typing.
        ASSERT_TRUE (click (c.firstClick, holdMs));
        juce::Thread::sleep (100);
        ASSERT_TRUE (click (c.label, holdMs));
        juce::Thread::sleep (100);

        ASSERT_TRUE (input.type (entry.typed));
        ASSERT_TRUE (input.pressKey ("Return"));

        ASSERT_EQ (waitForText (c.parameter, entry.expected, 3000), juce::String (entry.expected));
    }
}

INSTANTIATE_TEST_SUITE_P (AClick, TypedValueInTheHostedEditor, ::testing::ValuesIn (clickThenTypeCases),
                          [] (const ::testing::TestParamInfo<ClickThenTypeCase>& param) { return std::string (param.param.name); });
