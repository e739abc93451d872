#include "QvBrevoltaAudioProcessorEditor.h"

#include "BinaryData.h"
#include "EditorLayout.h"
#include "MakerSite.h"
#include "ScreenPresence.h"

#include <utility>

namespace brevolta
{

namespace
{
constexpr int refreshIntervalMs = 100;

const char* const productKey = "quorvane_brevolta";
const char* const currentVersion = JucePlugin_VersionString;
} // namespace

//==============================================================================
QvBrevoltaAudioProcessorEditor::QvBrevoltaAudioProcessorEditor (QvBrevoltaAudioProcessor& p)
    : QvBrevoltaAudioProcessorEditor (p, MakerSite::getVersionDocumentAddress())
{
}

QvBrevoltaAudioProcessorEditor::QvBrevoltaAudioProcessorEditor (QvBrevoltaAudioProcessor& p,
                                                                const juce::String& versionDocumentAddress)
    : juce::AudioProcessorEditor (p), audioProcessor (p), display (p.wrapperType),
      controlSets{{
          {p.getParameterSet().distance(), distanceKnob, distanceLabel},
          {p.getParameterSet().distanceAttenuation(), distanceAttKnob, distanceAttLabel},
          {p.getParameterSet().gain(), gainKnob, gainLabel},
      }}
{
    responseCurve.resize ((size_t)responseCurveSize, 0.0);

    repaintGate = new RepaintGate (*this);
    setCachedComponentImage (repaintGate);

    audioProcessor.addListener (this);

    setSize (EditorLayout::width, EditorLayout::height);

    // Each control is known by its member's name, for whoever looks at the
    // editor from outside (its tests do).
    for (auto [control, id] : {std::pair<juce::Component*, const char*> (&display, "display"),
                               {&levelMeter, "levelMeter"},
                               {&distanceKnob, "distanceKnob"},
                               {&distanceLabel, "distanceLabel"},
                               {&unitsSwitch, "unitsSwitch"},
                               {&distanceAttKnob, "distanceAttKnob"},
                               {&distanceAttLabel, "distanceAttLabel"},
                               {&gainKnob, "gainKnob"},
                               {&gainLabel, "gainLabel"}})
        control->setComponentID (id);

    // The order of adding is the z-order: the meter lies over the panel.
    addAndMakeVisible (display);

    levelMeter.setNumChannels (1);
    addAndMakeVisible (levelMeter);

    distanceKnob.setDelegate (this);
    addAndMakeVisible (distanceKnob);

    distanceLabel.setDelegate (this);
    addAndMakeVisible (distanceLabel);

    unitsSwitch.setListener (this);
    addAndMakeVisible (unitsSwitch);

    distanceAttKnob.setDelegate (this);
    distanceAttKnob.setScale (0.5);
    addAndMakeVisible (distanceAttKnob);

    distanceAttLabel.setDelegate (this);
    addAndMakeVisible (distanceAttLabel);

    gainKnob.setDelegate (this);
    gainKnob.setScale (0.5);
    addAndMakeVisible (gainKnob);

    gainLabel.setDelegate (this);
    addAndMakeVisible (gainLabel);

    distanceAttLabel.addUnit ("dB", 0.0f, {});
    gainLabel.addUnit ("dB", 0.0f, {});

    // The labels' texts still differ from the models', so this also computes
    // the first response curve.
    refreshAll();

    startTimer (refreshIntervalMs);

    distanceLabel.setExplicitFocusOrder (1);
    distanceAttLabel.setExplicitFocusOrder (4);
    gainLabel.setExplicitFocusOrder (6);

    // Last, so that nothing can fail after the thread exists: an editor that
    // never finished its construction has no destructor to join it.
    startUpdateCheckIfNeeded (versionDocumentAddress);
}

QvBrevoltaAudioProcessorEditor::~QvBrevoltaAudioProcessorEditor()
{
    stopTimer();

    {
        // A state restore on a host thread may be telling the listeners of
        // the change right now; once this returns it has finished with us.
        const juce::ScopedLock noticeLock (audioProcessor.getChangeNoticeLock());
        audioProcessor.removeListener (this);
    }

    stopUpdateCheck();

    // The knobs report nothing more once they go; the host must not be left
    // inside a gesture.
    endOpenGestures();
}

//==============================================================================
void QvBrevoltaAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The picture is scaled down from 1500 x 1040 once for the display's
    // scale (and the look-and-feel's colour beneath it); every other paint
    // copies the pixels that gave.
    using EditorLayout::width, EditorLayout::height;
    const auto fill = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    background.paint (g, width, height, true, fill != backgroundFill,
                      [&] (juce::Graphics& layer)
                      {
                          layer.fillAll (fill);

                          const auto picture = juce::ImageCache::getFromMemory (
                              BinaryData::ZRB_background_png, BinaryData::ZRB_background_pngSize);
                          layer.drawImage (picture, 0, 0, width, height, 0, 0, EditorLayout::backgroundWidth,
                                           EditorLayout::backgroundHeight, false);
                      });

    backgroundFill = fill;
}

void QvBrevoltaAudioProcessorEditor::resized()
{
    // The panel's right end and the meter keep their distance from the
    // editor's right edge; at the editor's one size they are where the layout
    // puts them.
    const auto widthChange = getWidth() - EditorLayout::width;
    const auto& panel = EditorLayout::display;
    const auto& meter = EditorLayout::levelMeter;

    display.setBounds (panel.x, panel.y, panel.width + widthChange, panel.height);
    levelMeter.setBounds (meter.x + widthChange, meter.y, meter.width, meter.height);
    distanceKnob.setBounds (EditorLayout::distanceKnob.toRectangle());
    distanceLabel.setBounds (EditorLayout::distanceLabel.toRectangle());
    unitsSwitch.setBounds (EditorLayout::unitsSwitch.toRectangle());
    distanceAttKnob.setBounds (EditorLayout::distanceAttKnob.toRectangle());
    distanceAttLabel.setBounds (EditorLayout::distanceAttLabel.toRectangle());
    gainKnob.setBounds (EditorLayout::gainKnob.toRectangle());
    gainLabel.setBounds (EditorLayout::gainLabel.toRectangle());
}

int QvBrevoltaAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    for (auto& set : controlSets)
        if (&component == &set.knob)
            return set.entry.getParameter().getParameterIndex();

    return -1;
}

//==============================================================================
void QvBrevoltaAudioProcessorEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    // Single parameter changes reach the controls through the timer.
}

void QvBrevoltaAudioProcessorEditor::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // A state restore may come from one of the host's own threads, where no
    // component may be touched unless it holds the message manager's lock.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        refreshAll();
    else
        fullRefreshRequest.triggerAsyncUpdate();
}

//==============================================================================
void QvBrevoltaAudioProcessorEditor::switchChanged (QvSwitch* source)
{
    if (source != &unitsSwitch)
        return;

    const auto metric = unitsSwitch.getState();

    // Saves the choice and refreshes this editor; the host is not told, it
    // asks for the parameter texts again when it needs them.
    audioProcessor.setUnits (metric ? 1 : 0, true);
    applyUnits (metric);
}

void QvBrevoltaAudioProcessorEditor::valueChanged (QvKnob* knob)
{
    if (auto* set = findControlSet (knob))
        set->entry.getParameter().setValueNotifyingHost ((float)knob->getValue());
}

void QvBrevoltaAudioProcessorEditor::resetToDefault (QvKnob* knob)
{
    if (auto* set = findControlSet (knob))
        set->entry.resetToDefault();

    refresh();
}

void QvBrevoltaAudioProcessorEditor::dragStarted (QvKnob* knob)
{
    if (auto* set = findControlSet (knob))
        beginGesture (*set);
}

void QvBrevoltaAudioProcessorEditor::dragEnded (QvKnob* knob)
{
    if (auto* set = findControlSet (knob))
        endGesture (*set);
}

void QvBrevoltaAudioProcessorEditor::labelTextEdited (QvLabel* label)
{
    // The label has already turned a unit word into the base unit of the
    // current system; the model reads the leading number, clamps it and the
    // label then shows the value as it was kept. A typed value is one change,
    // not a gesture.
    if (auto* set = findControlSet (label))
    {
        auto& model = set->entry.getModel();
        model.setFromText (label->getValueText());
        label->setValueText (model.formatText (model.value.load()));
        set->entry.getParameter().setValueNotifyingHost ((float)model.getNormalised());
    }

    refresh();
}

//==============================================================================
void QvBrevoltaAudioProcessorEditor::timerCallback()
{
    const auto numOutputs = audioProcessor.getTotalNumOutputChannels();
    levelMeter.setNumChannels (numOutputs);

    for (auto channel = 0; channel < numOutputs; ++channel)
    {
        const auto peak = channel < VuMeter::maxChannels ? audioProcessor.readAndResetPeak (channel) : 0.0;
        levelMeter.pushLevel (peak, (juce::uint64)channel);
    }

    refresh();
}

void QvBrevoltaAudioProcessorEditor::applyUnits (bool metric)
{
    audioProcessor.getParameterSet().distance().getModel().setImperial (!metric);

    distanceLabel.clearUnits();

    if (metric)
    {
        distanceLabel.addUnit ("m", -1.0f, {"meters", "meter", "ms", "m"});
        distanceLabel.addUnit ("km", 1000.0f, {"kilometers", "kilometer", "kms", "km"});
    }
    else
    {
        distanceLabel.addUnit ("ft", -1.0f, {"feet", "foot", "ft"});
        distanceLabel.addUnit ("mi", 5280.0f, {"miles", "mile", "mi"});
    }

    unitsSwitch.setState (metric);

    refresh();
    refreshDisplay();
}

void QvBrevoltaAudioProcessorEditor::refresh()
{
    auto changed = false;

    for (auto& set : controlSets)
    {
        const auto& model = set.entry.getModel();
        const auto value = model.value.load();

        // NaN never equals itself, so a knob holding one is set again.
        const auto normalised = model.toNormalised (value);

        if (!(set.knob.getValue() == normalised))
        {
            set.knob.setValue (normalised);
            changed = true;
        }

        const auto text = model.formatText (value);

        if (set.label.getValueText() != text)
        {
            changed = true;

            // What the user is typing stays.
            if (!set.label.isBeingEdited())
                set.label.setValueText (text);
        }
    }

    if (changed)
    {
        audioProcessor.getResponseCurve (responseCurve, responseCurveSize);
        display.setPlot (responseCurve.data(), responseCurveSize);
    }

    refreshDisplay();
    repaintWhenOnScreen();
}

void QvBrevoltaAudioProcessorEditor::repaintWhenOnScreen()
{
    // Painting for a window nobody sees costs as much as for one on screen.
    // The window shows what is current the moment it is back (the windowing
    // system asks for a paint of it then), and the next tick opens the gate.
    const auto onScreen = ScreenPresence::isOnScreen (*this);
    repaintGate->isOpen = onScreen;

    if (onScreen)
        repaint();
}

void QvBrevoltaAudioProcessorEditor::refreshAll()
{
    applyUnits (audioProcessor.usesMetricUnits());

    for (auto& set : controlSets)
    {
        auto& model = set.entry.getModel();
        model.setFromNormalised ((double)set.entry.getParameter().getValue());
        set.knob.setValue (model.getNormalised());
        set.label.setValueText (model.formatText (model.value.load()));
    }

    refreshDisplay();
}

void QvBrevoltaAudioProcessorEditor::refreshDisplay()
{
    const auto& parameters = audioProcessor.getParameterSet();
    const auto& distance = parameters.distance().getModel();
    const auto& attenuation = parameters.distanceAttenuation().getModel();
    const auto& gain = parameters.gain().getModel();

    display.setDistance (distance.toDisplay (distance.value.load()));
    display.setDistanceAttenuation (attenuation.toDisplay (attenuation.value.load()));
    display.setGain (gain.toDisplay (gain.value.load()));
    display.setImperial (!audioProcessor.usesMetricUnits());
    display.setUpdateAvailable (audioProcessor.isUpdateAvailable());
}

//==============================================================================
QvBrevoltaAudioProcessorEditor::ControlSet*
QvBrevoltaAudioProcessorEditor::findControlSet (const QvKnob* knob)
{
    for (auto& set : controlSets)
        if (&set.knob == knob)
            return &set;

    return nullptr;
}

QvBrevoltaAudioProcessorEditor::ControlSet*
QvBrevoltaAudioProcessorEditor::findControlSet (const QvLabel* label)
{
    for (auto& set : controlSets)
        if (&set.label == label)
            return &set;

    return nullptr;
}

void QvBrevoltaAudioProcessorEditor::beginGesture (ControlSet& set)
{
    if (set.openGestures++ == 0)
        set.entry.getParameter().beginChangeGesture();
}

void QvBrevoltaAudioProcessorEditor::endGesture (ControlSet& set)
{
    // An end without a begin (it cannot come from our knobs) is not passed on.
    if (set.openGestures == 0)
        return;

    if (--set.openGestures == 0)
        set.entry.getParameter().endChangeGesture();
}

void QvBrevoltaAudioProcessorEditor::endOpenGestures()
{
    for (auto& set : controlSets)
    {
        if (set.openGestures > 0)
            set.entry.getParameter().endChangeGesture();

        set.openGestures = 0;
    }
}

//==============================================================================
void QvBrevoltaAudioProcessorEditor::startUpdateCheckIfNeeded (const juce::String& versionDocumentAddress)
{
    // Once per processor: the processor holds its check's thread from the
    // start, also after the check has ended. Without a thread to run it on,
    // the editor opens without a check.
    if (audioProcessor.isUpdateCheckDone())
        return;

    audioProcessor.getUpdateCheckThread().start (versionDocumentAddress, productKey, currentVersion);
}

void QvBrevoltaAudioProcessorEditor::stopUpdateCheck()
{
    // Closing the editor must not wait for the network, nor for the TLS
    // library's set-up, which no cancel interrupts: the check ends as failed
    // within a moment, and the processor joins its thread when it goes.
    audioProcessor.getUpdateCheckThread().cancel();
}

} // namespace brevolta
