// The plug-in's editor over a real processor, in a window on the test's own X
// display, used the way a user uses it: mouse and keyboard through the
// window, the editor's own 100 ms timer, and a recording listener standing in
// for the host.

#include "BinaryData.h"
#include "GuiTestSupport.h"
#include "LoopbackHttpServer.h"
#include "MakerSite.h"
#include "QvBrevoltaAudioProcessor.h"
#include "QvBrevoltaAudioProcessorEditor.h"
#include "ScreenPresence.h"
#include "SettingsFile.h"
#include "TemporaryFolder.h"
#include "UpdateChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace brevolta;

namespace
{
/** What the host hears from the processor: value changes, gestures and
    change notices, as texts. */
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    juce::StringArray events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index) + " " + juce::String (value, 4));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
    {
        events.add ("changed");
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }

    /** The events without the value changes: gestures and notices only. */
    juce::String gesturesAndNotices() const
    {
        juce::StringArray kept;

        for (const auto& e : events)
            if (!e.startsWith ("value"))
                kept.add (e);

        return kept.joinIntoString (", ");
    }

    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (const auto& e : events)
            n += e.startsWith (prefix) ? 1 : 0;

        return n;
    }
};

/** One of the editor's children, found by the component ID the editor gives it. */
template <typename ControlType> ControlType& child (juce::Component& editor, const char* id)
{
    auto* control = dynamic_cast<ControlType*> (editor.findChildWithID (id));

    if (control == nullptr)
    {
        ADD_FAILURE() << "no child " << id << " of the expected type";
        std::abort();
    }

    return *control;
}

// The children's IDs, in the order the editor adds them (which is also their
// z-order).
constexpr const char* displayId = "display";
constexpr const char* meterId = "levelMeter";
constexpr const char* distanceKnobId = "distanceKnob";
constexpr const char* distanceLabelId = "distanceLabel";
constexpr const char* switchId = "unitsSwitch";
constexpr const char* attenuationKnobId = "distanceAttKnob";
constexpr const char* attenuationLabelId = "distanceAttLabel";
constexpr const char* gainKnobId = "gainKnob";
constexpr const char* gainLabelId = "gainLabel";

class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        // The processor's own announcement of its parameters, 200 ms after
        // it is made, is not the editor's doing.
        processor.stopTimer();
    }

    /** Opens the editor as a host does (createEditor, then it is the active
        editor), with the update check already done, in a window. */
    void open (bool metric)
    {
        processor.setUnits (metric ? 1 : 0, false);
        processor.setUpdateCheckResult (false);
        editor.reset (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<GuiTest::DesktopWindow> (*editor);
        mouse = std::make_unique<GuiTest::Mouse> (*editor);
        processor.addListener (&host);
    }

    void close()
    {
        mouse.reset();
        window.reset();
        editor.reset();
    }

    ~EditorTest() override
    {
        processor.removeListener (&host);
        close();
    }

    QvLabel& label (const char* id) { return child<QvLabel> (*editor, id); }
    QvKnob& knob (const char* id) { return child<QvKnob> (*editor, id); }

    /** The centre of a child, in the editor's coordinates. */
    juce::Point<float> centreOf (const char* id)
    {
        return child<juce::Component> (*editor, id).getBounds().getCentre().toFloat();
    }

    /** Clicks a label, types, and presses Return. */
    void typeInto (const char* labelId, const juce::String& text)
    {
        mouse->click (centreOf (labelId));
        ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return label (labelId).isBeingEdited(); }, 2000));
        GuiTest::typeText (*editor, text);
        GuiTest::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    }

    TemporaryFolder settingsFolder;
    QvBrevoltaAudioProcessor processor{HostEnvironment::getDefault(), settingsFolder.get()};
    ParameterSet::Entry& distance{processor.getParameterSet().distance()};
    ParameterSet::Entry& gain{processor.getParameterSet().gain()};
    HostRecorder host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<GuiTest::DesktopWindow> window;
    std::unique_ptr<GuiTest::Mouse> mouse;
};
} // namespace

TEST_F (EditorTest, OpensAtItsSizeWithEveryControlShowingTheModels)
{
    open (true);

    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 520);
    EXPECT_EQ (editor->getNumChildComponents(), 9);

    // The order of adding is the z-order: the meter lies over the panel.
    juce::StringArray ids;

    for (auto* control : editor->getChildren())
        ids.add (control->getComponentID());

    EXPECT_EQ (ids.joinIntoString (" "),
               juce::StringArray ({displayId, meterId, distanceKnobId, distanceLabelId, switchId,
                                   attenuationKnobId, attenuationLabelId, gainKnobId, gainLabelId})
                   .joinIntoString (" "));

    EXPECT_EQ (label (distanceLabelId).getText(), "27.4 m");
    EXPECT_EQ (label (attenuationLabelId).getText(), "1.5 dB");
    EXPECT_EQ (label (gainLabelId).getText(), "0.0 dB");
    EXPECT_DOUBLE_EQ (knob (distanceKnobId).getValue(), distance.getModel().getNormalised());
    EXPECT_TRUE (child<QvSwitch> (*editor, switchId).getState());

    // A tick brings the meter to the processor's output count.
    GuiTest::runMessageLoop (250);
    EXPECT_EQ (child<VuMeter> (*editor, meterId).getNumChannels(), 2);
    EXPECT_EQ (child<QvDisplay> (*editor, displayId).getPlot().getNumPoints(), 201);
}

TEST_F (EditorTest, ThePointersAndTheThumbSitOnTheirDialsAndTrack)
{
    open (true);
    const auto picture = GuiTest::render (*editor);

    // The large knob's pointer: 37 pixels from the dial's centre, at the
    // knob's angle (0.66 of a turn over the range, centred on the top).
    const auto angle = juce::MathConstants<double>::twoPi * (0.66 * knob (distanceKnobId).getValue() - 0.33);
    const juce::Point<int> pointer ((int)std::round (164.0 + 37.0 * std::sin (angle)),
                                    (int)std::round (378.0 - 37.0 * std::cos (angle)));
    const auto dot = picture.getPixelAt (pointer.x, pointer.y);
    EXPECT_GT (dot.getRed(), 200) << "no pointer at " << pointer.toString();
    EXPECT_GT (dot.getBrightness(), 0.7f);

    // The thumb (metric: right end) is light grey over a dark track.
    const auto thumb = picture.getPixelAt (289, 296);
    const auto track = picture.getPixelAt (269, 296);
    EXPECT_GT (thumb.getBrightness(), track.getBrightness() + 0.2f);
}

TEST_F (EditorTest, SwitchingToImperialShowsFeetEverywhereSavesTheChoiceAndTellsTheHostNothing)
{
    open (true);
    auto& unitsSwitch = child<QvSwitch> (*editor, switchId);

    mouse->click (unitsSwitch.getBounds().getCentre().toFloat());
    GuiTest::runMessageLoop (250);

    EXPECT_FALSE (unitsSwitch.getState());
    EXPECT_FALSE (processor.usesMetricUnits());
    EXPECT_TRUE (distance.getModel().imperial.load());

    const auto& units = label (distanceLabelId).getUnits();
    ASSERT_EQ (units.size(), 2u);
    EXPECT_EQ (units[0].name, "ft");
    EXPECT_EQ (units[1].name, "mi");

    EXPECT_EQ (label (distanceLabelId).getText(), "90.0 ft");
    EXPECT_EQ (distance.getParameter().getCurrentValueAsText(), "90.0 ft");

    EXPECT_FALSE (SettingsFile (settingsFolder.get()).readIsMetric());
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");

    // And back.
    mouse->click (unitsSwitch.getBounds().getCentre().toFloat());
    GuiTest::runMessageLoop (150);
    EXPECT_EQ (label (distanceLabelId).getText(), "27.4 m");
    EXPECT_TRUE (SettingsFile (settingsFolder.get()).readIsMetric());
    EXPECT_TRUE (host.events.isEmpty());
}

TEST_F (EditorTest, ATypedValueIsClampedShownAsKeptAndSentWithoutAGesture)
{
    open (true);

    typeInto (distanceLabelId, "1000");
    GuiTest::runMessageLoop (150);

    EXPECT_FALSE (label (distanceLabelId).isBeingEdited());
    EXPECT_EQ (label (distanceLabelId).getText(), "152.4 m");
    EXPECT_EQ (distance.getParameter().getValue(), 1.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "value 0 1.0000");
}

TEST_F (EditorTest, AUnitWordIsConvertedBeforeTheValueReachesTheHost)
{
    open (false);

    typeInto (distanceLabelId, "0,02 miles");
    GuiTest::runMessageLoop (150);

    // 0.02 mi = 105.6 ft.
    EXPECT_EQ (label (distanceLabelId).getText(), "105.6 ft");
    EXPECT_EQ (distance.getParameter().getCurrentValueAsText(), "105.6 ft");

    typeInto (gainLabelId, "-6");
    GuiTest::runMessageLoop (150);
    EXPECT_EQ (label (gainLabelId).getText(), "-6.0 dB");
    EXPECT_EQ (host.gesturesAndNotices(), "");
}

TEST_F (EditorTest, AKnobDragReachesTheHostBetweenOneBeginAndOneEnd)
{
    open (true);
    const auto centre = centreOf (distanceKnobId);
    const auto before = distance.getParameter().getValue();

    mouse->press (centre);
    mouse->dragTo (centre + juce::Point<float> (10.0f, 0.0f));
    mouse->dragTo (centre + juce::Point<float> (20.0f, -10.0f));
    mouse->release (centre + juce::Point<float> (20.0f, -10.0f));
    GuiTest::runMessageLoop (150);

    EXPECT_EQ (host.gesturesAndNotices(), "begin 0, end 0");
    EXPECT_EQ (host.count ("value 0"), 2);
    EXPECT_NEAR (distance.getParameter().getValue(), before + 30.0f / 200.0f, 1.0e-6);
    EXPECT_EQ (host.events[0], "begin 0");
    EXPECT_EQ (host.events[host.events.size() - 1], "end 0");

    // The label follows on the timer.
    EXPECT_EQ (label (distanceLabelId).getText(),
               distance.getModel().formatText (distance.getModel().value.load()) + " m");
}

TEST_F (EditorTest, ADragStartedDuringAWheelRunStillGivesTheHostOneGesture)
{
    open (true);
    const auto centre = centreOf (attenuationKnobId);

    // The press must come while the wheel run lasts (100 ms). A loaded machine
    // can stall the message loop for longer than that; the run is then tried
    // again rather than pressed after its end.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        host.events.clear();
        mouse->wheel (centre, 0.0f, 0.5f);
        GuiTest::runMessageLoop (20);

        if (knob (attenuationKnobId).isTimerRunning())
            break;

        GuiTest::runMessageLoopUntil ([&] { return !knob (attenuationKnobId).isTimerRunning(); }, 2000);
    }

    ASSERT_TRUE (knob (attenuationKnobId).isTimerRunning()) << "no wheel run outlasted 20 ms of the message loop";
    mouse->press (centre);
    mouse->dragTo (centre + juce::Point<float> (5.0f, 0.0f));
    GuiTest::runMessageLoop (200); // the wheel run's end arrives during the drag
    mouse->release (centre + juce::Point<float> (5.0f, 0.0f));
    GuiTest::runMessageLoop (50);

    EXPECT_EQ (host.gesturesAndNotices(), "begin 1, end 1");
}

TEST_F (EditorTest, AResetSetsTheDefaultInsideAGestureThatEndsAfterTheRun)
{
    open (true);
    gain.getParameter().setValueNotifyingHost (0.9f);
    GuiTest::runMessageLoop (150);
    host.events.clear();

    mouse->doubleClick (centreOf (gainKnobId));
    GuiTest::runMessageLoop (250);

    EXPECT_EQ (label (gainLabelId).getText(), "0.0 dB");
    EXPECT_NEAR (gain.getModel().value.load(), 1.0, 1.0e-6);

    // Each click of the double-click is a press and release of its own.
    EXPECT_EQ (host.gesturesAndNotices(), "begin 2, end 2, begin 2, end 2, begin 2, end 2");
}

TEST_F (EditorTest, ClosingTheEditorMidGestureEndsTheGestureForTheHost)
{
    open (true);

    mouse->press (centreOf (distanceKnobId));
    mouse->dragTo (centreOf (distanceKnobId) + juce::Point<float> (4.0f, 0.0f));
    close();

    EXPECT_EQ (host.gesturesAndNotices(), "begin 0, end 0");
}

TEST_F (EditorTest, TellsTheHostWhichParameterEachKnobEdits)
{
    open (true);

    EXPECT_EQ (editor->getControlParameterIndex (knob (distanceKnobId)), 0);
    EXPECT_EQ (editor->getControlParameterIndex (knob (attenuationKnobId)), 1);
    EXPECT_EQ (editor->getControlParameterIndex (knob (gainKnobId)), 2);

    for (auto id : {displayId, meterId, distanceLabelId, switchId, attenuationLabelId, gainLabelId})
        EXPECT_EQ (editor->getControlParameterIndex (child<juce::Component> (*editor, id)), -1) << id;

    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);
}

TEST_F (EditorTest, TheMeterShowsAtMostSixteenChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (20));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (20));
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 256);

    open (true);

    juce::AudioBuffer<float> loud (20, 256);
    for (int c = 0; c < 20; ++c)
        juce::FloatVectorOperations::fill (loud.getWritePointer (c), 0.5f, 256);
    juce::MidiBuffer midi;
    processor.processBlock (loud, midi);

    GuiTest::runMessageLoop (250);
    const auto& meter = child<VuMeter> (*editor, meterId);

    EXPECT_EQ (meter.getNumChannels(), 16);
    for (int c = 0; c < 16; ++c)
        EXPECT_GT (meter.getLevel (c), 0) << c;
}

TEST_F (EditorTest, TheTimerLeavesALabelBeingEditedAloneAndAFullRefreshAppliesWhatWasTyped)
{
    open (true);

    mouse->click (centreOf (distanceLabelId));
    ASSERT_TRUE (
        GuiTest::runMessageLoopUntil ([&] { return label (distanceLabelId).isBeingEdited(); }, 2000));
    GuiTest::typeText (*editor, "50");

    // The host moves the parameter while the user types: the ticks leave the
    // text editor alone.
    distance.getParameter().setValueNotifyingHost (0.2f);
    GuiTest::runMessageLoop (250);
    ASSERT_TRUE (label (distanceLabelId).isBeingEdited());
    EXPECT_EQ (label (distanceLabelId).getCurrentTextEditor()->getText(), "50");

    // A full refresh closes the text editor; what was typed is applied.
    processor.updateHostDisplay();
    GuiTest::runMessageLoop (250);

    EXPECT_FALSE (label (distanceLabelId).isBeingEdited());
    EXPECT_EQ (distance.getParameter().getCurrentValueAsText(), "50.0 m");
    EXPECT_EQ (label (distanceLabelId).getText(), "50.0 m");
}

TEST_F (EditorTest, TabMovesTheEditingOnToTheNextLabelAndAClickElsewhereLeavesNoLabelWithTheFocus)
{
    open (true);

    mouse->click (centreOf (distanceLabelId));
    ASSERT_TRUE (
        GuiTest::runMessageLoopUntil ([&] { return label (distanceLabelId).isBeingEdited(); }, 2000));
    GuiTest::typeText (*editor, "50");
    GuiTest::pressKey (*editor, juce::KeyPress (juce::KeyPress::tabKey));

    ASSERT_TRUE (GuiTest::runMessageLoopUntil (
        [&]
        {
            auto& next = label (attenuationLabelId);
            return next.isBeingEdited() && next.getCurrentTextEditor()->hasKeyboardFocus (false);
        },
        2000));
    EXPECT_FALSE (label (distanceLabelId).isBeingEdited());
    EXPECT_EQ (distance.getParameter().getCurrentValueAsText(), "50.0 m");

    // The click applies what the open label holds, and the focus, which the
    // knob does not take, is left on no label: a window's peer remembers
    // where the focus was and would give it back over a text editor opened
    // later.
    mouse->click (centreOf (distanceKnobId));
    GuiTest::runMessageLoop (100);

    for (const auto index : {distanceLabelId, attenuationLabelId, gainLabelId})
    {
        EXPECT_FALSE (label (index).isBeingEdited()) << index;
        EXPECT_FALSE (label (index).hasKeyboardFocus (true)) << index;
    }
}

TEST_F (EditorTest, OnlyTheValueLabelsTakeTheKeyboardFocus)
{
    open (true);

    // A control that took the focus, even for a click, would get it back
    // from the window's peer over a label's text box opened since.
    std::function<void (juce::Component&)> check = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (dynamic_cast<QvLabel*> (child) != nullptr)
                continue;

            SCOPED_TRACE (child->getComponentID() + " in " + component.getComponentID());
            EXPECT_FALSE (child->getWantsKeyboardFocus());
            EXPECT_FALSE (child->getMouseClickGrabsKeyboardFocus());
            check (*child);
        }
    };

    check (*editor);
}

TEST_F (EditorTest, AStateRestoredFromAnotherThreadRefreshesTheEditorOnTheMessageThread)
{
    open (true);

    // Without its timer the editor follows the models only through the
    // change notice.
    dynamic_cast<juce::Timer&> (*editor).stopTimer();

    QvBrevoltaAudioProcessor other (HostEnvironment::getDefault(), settingsFolder.get());
    auto& otherDistance = other.getParameterSet().distance();
    otherDistance.getParameter().setValueNotifyingHost ((float)otherDistance.getModel().toNormalised (100.0));
    juce::MemoryBlock state;
    other.getStateInformation (state);

    std::thread restore ([&] { processor.setStateInformation (state.getData(), (int)state.getSize()); });
    restore.join();

    // Nothing was touched from the other thread; the refresh comes with the
    // message loop.
    EXPECT_EQ (label (distanceLabelId).getText(), "27.4 m");
    GuiTest::runMessageLoop (150);
    EXPECT_EQ (label (distanceLabelId).getText(), "100.0 m");
}

TEST_F (EditorTest, TheCurveRunsFromThe20HzLineToThe20kHzLine)
{
    open (true);
    distance.getParameter().setValueNotifyingHost (0.0f);
    GuiTest::runMessageLoop (250);

    auto& display = child<QvDisplay> (*editor, displayId);
    const auto plotBounds = display.getPlot().getBounds() + display.getPosition();
    const auto picture = GuiTest::render (*editor);
    const juce::Colour curve (0xffff8fe9);

    // At distance 0 every point is 0 dB: a flat line 3 pixels below the
    // plot's top, from the 20 Hz line (x 10) to the 20 kHz line (x 580).
    for (auto x : {10, 295, 579})
        EXPECT_TRUE (
            GuiTest::isNear (picture.getPixelAt (plotBounds.getX() + x, plotBounds.getY() + 3), curve, 60))
            << x;

    EXPECT_FALSE (
        GuiTest::isNear (picture.getPixelAt (plotBounds.getX() + 584, plotBounds.getY() + 3), curve, 60));

    // At the largest distance the top end falls away while 20 Hz stays at 0 dB.
    distance.getParameter().setValueNotifyingHost (1.0f);
    GuiTest::runMessageLoop (250);
    const auto far = GuiTest::render (*editor);
    EXPECT_TRUE (GuiTest::isNear (far.getPixelAt (plotBounds.getX() + 10, plotBounds.getY() + 3), curve, 60));
    EXPECT_FALSE (
        GuiTest::isNear (far.getPixelAt (plotBounds.getX() + 579, plotBounds.getY() + 3), curve, 60));
}

//==============================================================================
namespace
{
/** The editor's own paint (the background, without the controls) at a
    display scale. */
juce::Image paintedBackground (juce::Component& editor, float scale)
{
    juce::Image image (juce::Image::ARGB, (int)(750 * scale), (int)(520 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paint (g);
    return image;
}

/** The background as drawing the 1500 x 1040 picture into the editor at
    every paint leaves it. */
juce::Image scaledPictureAsDrawnDirectly (juce::Component& editor, float scale)
{
    juce::Image image (juce::Image::ARGB, (int)(750 * scale), (int)(520 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (editor.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    const auto picture =
        juce::ImageCache::getFromMemory (BinaryData::ZRB_background_png, BinaryData::ZRB_background_pngSize);
    g.drawImage (picture, 0, 0, 750, 520, 0, 0, 1500, 1040, false);
    return image;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;

    return count;
}

bool isInImageCache (const void* data)
{
    return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int)data).isValid();
}

/** Counts its paints; put on top of the editor, it is painted with it. */
struct PaintCounter final : juce::Component
{
    int paints = 0;

    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
};
} // namespace

TEST_F (EditorTest, TheBackgroundHasThePixelsOfThePictureScaledDirectlyAtEveryDisplayScale)
{
    editor.reset (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // Each paint at a scale after the first copies what the first made;
    // a new scale makes its pixels anew, and so does the old one again.
    for (auto scale : {1.0f, 1.0f, 2.0f, 2.0f, 1.0f})
    {
        SCOPED_TRACE (scale);
        const auto painted = paintedBackground (*editor, scale);
        const auto expected = scaledPictureAsDrawnDirectly (*editor, scale);
        ASSERT_EQ (painted.getWidth(), expected.getWidth());
        EXPECT_EQ (countDifferentPixels (painted, expected), 0);
    }
}

TEST_F (EditorTest, OnceItsBackgroundIsDrawnTheEditorNeedsTheFullSizePictureNoMore)
{
    editor.reset (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::ImageCache::releaseUnusedImages();
    paintedBackground (*editor, 1.0f);
    EXPECT_TRUE (isInImageCache (BinaryData::ZRB_background_png));

    // Nothing holds the decoded picture now, and repainting does not scale
    // it down again.
    juce::ImageCache::releaseUnusedImages();
    paintedBackground (*editor, 1.0f);
    EXPECT_FALSE (isInImageCache (BinaryData::ZRB_background_png));
}

TEST_F (EditorTest, NothingIsPaintedWhileTheWindowIsOffScreenButTheTimerStillReadsTheMeter)
{
    struct OffScreenCase
    {
        const char* what;
        std::function<void (juce::ComponentPeer&, bool)> putOffScreen;
    };

    // Hidden by the windowing system alone: JUCE still takes the editor for
    // showing.
    const OffScreenCase cases[] = {
        {"minimised", [] (juce::ComponentPeer& peer, bool off) { peer.setMinimised (off); }},
        {"window unmapped", [] (juce::ComponentPeer& peer, bool off) { peer.setVisible (!off); }},
    };

    processor.prepareToPlay (48000.0, 256);
    open (true);
    PaintCounter counter;
    counter.setBounds (300, 480, 10, 10);
    editor->addAndMakeVisible (counter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& peer = *editor->getPeer();

        const auto before = counter.paints;
        ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return counter.paints >= before + 3; }, 3000))
            << "the editor is not repainted on screen";

        c.putOffScreen (peer, true);
        ASSERT_TRUE (
            GuiTest::runMessageLoopUntil ([&] { return !ScreenPresence::isOnScreen (*editor); }, 3000));
        GuiTest::runMessageLoop (250); // the timer's next tick stops asking for paints

        const auto offScreen = counter.paints;

        juce::AudioBuffer<float> loud (2, 256);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (loud.getWritePointer (channel), 0.5f, 256);
        juce::MidiBuffer midi;
        processor.processBlock (loud, midi);

        GuiTest::runMessageLoop (500);
        EXPECT_EQ (counter.paints, offScreen);
        EXPECT_EQ (processor.readAndResetPeak (0), 0.0) << "the timer no longer reads the peaks";
        EXPECT_GT (child<VuMeter> (*editor, meterId).getLevel (0), 0);

        c.putOffScreen (peer, false);
        EXPECT_TRUE (GuiTest::runMessageLoopUntil ([&] { return counter.paints >= offScreen + 3; }, 3000))
            << "the editor is not repainted back on screen";
    }

    editor->removeChildComponent (&counter);
}

//==============================================================================
namespace
{
const char* const versionPath = "/version/quorvane_brevolta.xml";

juce::String versionDocument (const char* version)
{
    return juce::String ("<quorvane_brevolta><version>") + version +
           "</version><download_url>http://127.0.0.1/x</download_url></quorvane_brevolta>";
}

class EditorUpdateCheckTest : public ::testing::Test
{
protected:
    TemporaryFolder settingsFolder;
    QvBrevoltaAudioProcessor processor{HostEnvironment::getDefault(), settingsFolder.get()};
    LoopbackHttpServer server;

    std::unique_ptr<QvBrevoltaAudioProcessorEditor> openEditor()
    {
        return std::make_unique<QvBrevoltaAudioProcessorEditor> (processor, server.getUrl (versionPath));
    }
};
} // namespace

TEST_F (EditorUpdateCheckTest, ANewerVersionShowsTheNoticeAndEachProcessorChecksOnce)
{
    server.serve (versionPath, LoopbackHttpServer::Response::ok (versionDocument ("1.0.3")));

    auto editor = openEditor();
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return processor.isUpdateCheckDone(); }, 5000));
    EXPECT_TRUE (processor.isUpdateAvailable());

    auto& display = child<QvDisplay> (*editor, displayId);
    ASSERT_TRUE (
        GuiTest::runMessageLoopUntil ([&] { return display.getMessageLineText().isNotEmpty(); }, 2000));
    EXPECT_EQ (display.getMessageLineText(), "Update available at " + MakerSite::getDomain());

    for (int i = 0; i < 3; ++i)
    {
        editor.reset();
        editor = openEditor();
        GuiTest::runMessageLoop (120);
    }

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (child<QvDisplay> (*editor, displayId).getMessageLineText(),
               "Update available at " + MakerSite::getDomain());
}

TEST_F (EditorUpdateCheckTest, ClosingTheEditorDuringASilentRequestEndsTheCheckAtOnce)
{
    server.serve (versionPath, LoopbackHttpServer::Response::silent());

    auto editor = openEditor();
    // The request has arrived, not only its connection.
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return server.getNumRequests() > 0; }, 5000));
    EXPECT_FALSE (processor.isUpdateCheckDone());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto closingMs = juce::Time::getMillisecondCounterHiRes() - start;

    // A sanity bound only: the close must not wait for the connection's
    // time-out. The cancelled check ends a moment later; the processor
    // joins its thread.
    EXPECT_LT (closingMs, 2000.0);
    EXPECT_TRUE (GuiTest::runMessageLoopUntil ([&] { return processor.isUpdateCheckDone(); }, 2000));
    EXPECT_FALSE (processor.isUpdateAvailable());

    // The next editor starts no second check.
    editor = openEditor();
    GuiTest::runMessageLoop (100);
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (EditorUpdateCheckTest, ClosingTheEditorDoesNotWaitForAStepOfTheCheckThatNoCancelInterrupts)
{
    server.serve (versionPath, LoopbackHttpServer::Response::ok (versionDocument ("1.0.3")));
    ScopedUpdateCheckStall stall;

    auto editor = openEditor();
    ASSERT_TRUE (stall.waitUntilReached (5000));

    // Should the close wait for the check, this lets it go on after a while,
    // so that the test fails rather than hangs.
    std::atomic<bool> released{false};
    std::thread rescue (
        [&]
        {
            for (int waited = 0; !released && waited < 5000; waited += 10)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            stall.release();
        });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto closingMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (closingMs, 2000.0);
    EXPECT_FALSE (processor.isUpdateCheckDone());

    // The check is held by the processor: a new editor starts none.
    editor = openEditor();
    released = true;
    stall.release();
    EXPECT_TRUE (GuiTest::runMessageLoopUntil ([&] { return processor.isUpdateCheckDone(); }, 2000));
    EXPECT_FALSE (processor.isUpdateAvailable());
    EXPECT_EQ (server.getNumRequests(), 0);
    rescue.join();
}

TEST_F (EditorUpdateCheckTest, WithoutAThreadForTheCheckTheEditorStillOpens)
{
    {
        const ScopedUpdateThreadStartFailure noThreads;
        auto editor = openEditor();
        GuiTest::runMessageLoop (120);
        EXPECT_EQ (editor->getWidth(), 750);
    }

    EXPECT_FALSE (processor.isUpdateCheckDone());
    EXPECT_EQ (server.getNumRequests(), 0);
}

TEST_F (EditorUpdateCheckTest, AnEditorForACheckedProcessorStartsNoCheck)
{
    server.serve (versionPath, LoopbackHttpServer::Response::ok (versionDocument ("1.0.3")));
    processor.setUpdateCheckResult (false);

    auto editor = openEditor();
    GuiTest::runMessageLoop (200);
    editor.reset();

    EXPECT_EQ (server.getNumRequests(), 0);
    EXPECT_FALSE (processor.isUpdateAvailable());
}
