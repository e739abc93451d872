// What a user does in the editor, as a host shows it: the built module in the
// project's host (brevolta-host --editor --control), a program of its own on
// the X display of this test program (tests/support/run-with-display, with its
// window manager), clicked and typed at through the X server. The X focus
// events that the clicks bring reach the plug-in's window in whatever order
// the window manager and the host produce them.

#include "BinaryData.h"
#include "HostProcess.h"
#include "MakerSite.h"
#include "StubBrowser.h"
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

// The middle of each control (the editor's layout), and places in the
// information panel (at 5, 40 in the editor) where no control of its own lies.
constexpr Place distanceKnob{165, 378};
constexpr Place distanceAttKnob{615, 315};
constexpr Place gainKnob{615, 468};
constexpr Place unitsSwitch{289, 306};
constexpr Place background{450, 500};
constexpr Place distanceLabel{165, 485};
constexpr Place distanceAttLabel{677, 317};
constexpr Place gainLabel{677, 470};
constexpr Place levelMeter{697, 124};
constexpr Place helpButton{300, 79};
constexpr Place responsePlot{320, 180};
constexpr Place panelReadout{405, 95};   // the distance's number
constexpr Place panelBackground{60, 60}; // nothing drawn there but the background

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

/** The host with the editor open on the screen, a browser that only records
    what it is asked to open, and the X server's input. */
class HostedEditorInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::String (BREVOLTA_MODULE_UPDATE_HOST).isNotEmpty())
            GTEST_SKIP() << "This build's module checks for updates at " << BREVOLTA_MODULE_UPDATE_HOST
                         << "; configure with -DBREVOLTA_UPDATE_HOST= to run the editor's integration tests";

#if BREVOLTA_SANITIZED_BUILD
        // These cases spend minutes clicking and typing through the X server;
        // the sanitizer stage checks the module's memory through the other
        // hosted tests, and these run in the optimised build only.
        GTEST_SKIP() << "the editor's input cases run in the optimised build";
#endif

        ASSERT_TRUE (input.isUsable()) << input.getProblem();

        host = std::make_unique<HostProcess> (
            hostProgram(), juce::StringArray{modulePath().getFullPathName(), "--editor", "--control"},
            home.get(), juce::StringArray{"PATH=" + browser.getSearchPath()});
        ASSERT_TRUE (host->isRunning());

        // A loaded machine may take a while to start the host and map its window.
        juce::String line;
        ASSERT_TRUE (host->readLine (line, 30000)) << "the host did not open the editor";
        ASSERT_TRUE (line.startsWith ("editor ")) << line;
        window = (juce::uint64)line.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();

        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (!showsTheEditor (WindowCapture::captureWindow (window)) &&
               juce::Time::getMillisecondCounter() < end)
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

    /** The pixels around a label in the colour of the text box's selection:
        an opened box shows its whole text selected. */
    int highlightedPixels (Place label)
    {
        const auto picture = WindowCapture::captureWindow (window);

        if (!picture.isValid())
            return 0;

        int count = 0;

        for (int y = label.y - 7; y <= label.y + 7; ++y)
            for (int x = label.x - 80; x <= label.x + 40; ++x)
            {
                if (x < 0 || y < 0 || x >= picture.getWidth() || y >= picture.getHeight())
                    continue;

                const auto c = picture.getPixelAt (x, y);

                if (std::abs (c.getRed() - 0x55) <= 3 && std::abs (c.getGreen() - 0x55) <= 3 &&
                    std::abs (c.getBlue() - 0x55) <= 3)
                    ++count;
            }

        return count;
    }

    /** Waits until the label shows its text box open (its text selected). */
    bool waitForTextBox (Place label, int pixelsWhenClosed)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (highlightedPixels (label) < pixelsWhenClosed + 30)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (10);
        }

        return true;
    }

    bool click (Place place, int holdMs)
    {
        return input.clickInWindow (window, place.x, place.y, holdMs);
    }

    /** Clicks the label, types the text and Return, and waits until the
        parameter shows the text expected; the text it last showed. */
    juce::String typeInto (Place label, const Entry& entry, const char* parameter, int holdMs)
    {
        // With a person's pauses between the clicks and before typing.
        juce::Thread::sleep (100);

        const auto closed = highlightedPixels (label);

        if (!click (label, holdMs))
            return "(the label was not clicked)";

        // A person types once the text box shows, not at a fixed time after
        // the click: on a loaded machine the host may take longer than that
        // to handle the click, and the X focus then still lies where the
        // window manager put it on the click (the host's own window).
        if (!waitForTextBox (label, closed))
            return "(the label's text box did not open)";

        juce::Thread::sleep (100);

        if (!input.type (entry.typed) || !input.pressKey ("Return"))
            return "(nothing was typed)";

        const auto text = waitForText (parameter, entry.expected, 3000);

        if (text == entry.expected)
            return text;

        // Where the keys went: the host's window holds the plug-in's window.
        return text + " (the X focus on window " + juce::String (input.getFocusedWindow()) +
               ", the host's is " + juce::String (window) + ")";
    }

    StubBrowser browser;
    XTestInput input;
    TemporaryFolder home; ///< the host's own home, so that its settings start afresh
    std::unique_ptr<HostProcess> host;
    juce::uint64 window = 0;
};

class TypedValueInTheHostedEditor : public HostedEditorInput,
                                    public ::testing::WithParamInterface<ClickThenTypeCase>
{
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

        SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ", typed " + entry.typed +
                      ", clicks held for " + juce::String (holdMs) + " ms");

        ASSERT_TRUE (click (c.firstClick, holdMs));
        ASSERT_EQ (typeInto (c.label, entry, c.parameter, holdMs), juce::String (entry.expected));
    }
}

INSTANTIATE_TEST_SUITE_P (AClick, TypedValueInTheHostedEditor, ::testing::ValuesIn (clickThenTypeCases),
                          [] (const ::testing::TestParamInfo<ClickThenTypeCase>& param)
                          { return std::string (param.param.name); });

//==============================================================================
namespace
{
/** A click anywhere in the editor, then a value typed into a label, then a
    click on a knob and a second value typed into the same label. */
struct ClickTarget
{
    const char* name;
    Place place;

    /** Pressed there, but released over the editor's background, so that a
        button under the place sees the press and no click. */
    bool pressOnly;

    Place label;
    const char* parameter;

    /** The first is typed after the click on the target, the second after
        the click on the knob. A fresh settings folder shows lengths in feet. */
    Entry entries[2];
};

constexpr Entry distanceEntries[2] = {{"50", "50.0 ft"}, {"1mi", "500.0 ft"}};
constexpr Entry distanceAttEntries[2] = {{"6", "6.0 dB"}, {"3,5", "3.5 dB"}};
constexpr Entry gainEntries[2] = {{"-6", "-6.0 dB"}, {"3", "3.0 dB"}};

ClickTarget target (const char* name, Place place, bool pressOnly, Place label, const char* parameter,
                    const Entry (&entries)[2])
{
    return {name, place, pressOnly, label, parameter, {entries[0], entries[1]}};
}

// Every kind of place in the editor. The units switch, which changes the
// units of lengths, goes with a label in decibels.
const ClickTarget clickTargets[] = {
    target ("DistanceKnob", distanceKnob, false, gainLabel, "G", gainEntries),
    target ("DistanceAttKnob", distanceAttKnob, false, distanceLabel, "D", distanceEntries),
    target ("GainKnob", gainKnob, false, distanceAttLabel, "DA", distanceAttEntries),
    target ("DistanceLabel", distanceLabel, false, gainLabel, "G", gainEntries),
    target ("DistanceAttLabel", distanceAttLabel, false, distanceLabel, "D", distanceEntries),
    target ("GainLabel", gainLabel, false, distanceAttLabel, "DA", distanceAttEntries),
    target ("UnitsSwitch", unitsSwitch, false, distanceAttLabel, "DA", distanceAttEntries),
    target ("LevelMeter", levelMeter, false, distanceLabel, "D", distanceEntries),
    target ("ResponsePlot", responsePlot, false, distanceLabel, "D", distanceEntries),
    target ("PanelReadout", panelReadout, false, distanceLabel, "D", distanceEntries),
    target ("PanelBackground", panelBackground, false, gainLabel, "G", gainEntries),
    target ("HelpButton", helpButton, false, distanceLabel, "D", distanceEntries),
    target ("HelpButtonPressedOnly", helpButton, true, distanceLabel, "D", distanceEntries),
    target ("EditorBackground", background, false, distanceAttLabel, "DA", distanceAttEntries),
};

/** The fault this guards against stays for the editor's life once it shows,
    so a few rounds find it; more show that a pass is no luck of timing. */
constexpr int targetRounds = 8;

void PrintTo (const ClickTarget& c, std::ostream* out)
{
    *out << c.name;
}

class TypingAfterAClickInTheHostedEditor : public HostedEditorInput,
                                           public ::testing::WithParamInterface<ClickTarget>
{
};
} // namespace

TEST_P (TypingAfterAClickInTheHostedEditor, LandsInTheLabelAndAfterTheNextKnobClick)
{
    const auto& c = GetParam();

    for (int round = 0; round < targetRounds; ++round)
    {
        const auto holdMs = round % 4 < 2 ? 0 : 80;
        SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ", clicks held for " +
                      juce::String (holdMs) + " ms");

        if (c.pressOnly)
            ASSERT_TRUE (
                input.pressAndReleaseElsewhere (window, c.place.x, c.place.y, background.x, background.y));
        else
            ASSERT_TRUE (click (c.place, holdMs));

        ASSERT_EQ (typeInto (c.label, c.entries[0], c.parameter, holdMs),
                   juce::String (c.entries[0].expected))
            << "typed " << c.entries[0].typed << " after the click";

        juce::Thread::sleep (100);
        ASSERT_TRUE (click (distanceKnob, holdMs));

        ASSERT_EQ (typeInto (c.label, c.entries[1], c.parameter, holdMs),
                   juce::String (c.entries[1].expected))
            << "typed " << c.entries[1].typed << " after the knob's click";
    }

    // The clicks on Help opened the manual, each once; a press alone opens nothing.
    const auto manual = MakerSite::getManualUrl().toString (true);
    const auto expectedOpened = juce::String (c.name) == "HelpButton" ? targetRounds : 0;
    const auto opened = browser.waitForOpenedAddresses (expectedOpened, 5000);

    EXPECT_EQ (opened.size(), expectedOpened);

    for (const auto& address : opened)
        EXPECT_EQ (address, manual);
}

INSTANTIATE_TEST_SUITE_P (Everywhere, TypingAfterAClickInTheHostedEditor, ::testing::ValuesIn (clickTargets),
                          [] (const ::testing::TestParamInfo<ClickTarget>& param)
                          { return std::string (param.param.name); });

//==============================================================================
TEST_F (HostedEditorInput, TheHelpButtonOpensTheManualAndLeavesNoChildProcessInTheHost)
{
    constexpr int clicks = 20;

    // JUCE's windowing asks gsettings for the desktop's scale and theme when
    // the host starts, and a gsettings slower than JUCE waits for (200 ms, on
    // a busy machine) stays in the host unreaped: not the launch's doing.
    const auto childrenBefore = childProcessesOf (host->getProcessId());

    for (int i = 0; i < clicks; ++i)
    {
        ASSERT_TRUE (click (helpButton, 0));
        juce::Thread::sleep (100);
    }

    const auto opened = browser.waitForOpenedAddresses (clicks, 20000);
    EXPECT_EQ (opened.size(), clicks);

    for (const auto& address : opened)
        EXPECT_EQ (address, MakerSite::getManualUrl().toString (true));

    // The stand-in browser runs for seconds after it has recorded the address.
    const auto children = waitForNoChildProcesses (host->getProcessId(), 1000, childrenBefore);
    EXPECT_TRUE (children.empty()) << "child processes left in the host:\n" << describeProcesses (children);
}
