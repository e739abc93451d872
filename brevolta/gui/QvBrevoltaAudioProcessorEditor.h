#pragma once

#include "AtmospherePresets.h"
#include "PrerenderedLayer.h"
#include "QvBrevoltaAudioProcessor.h"
#include "QvDisplay.h"
#include "QvKnob.h"
#include "QvKnobDelegate.h"
#include "QvLabel.h"
#include "QvLabelDelegate.h"
#include "QvSwitch.h"
#include "QvSwitchListener.h"
#include "VuMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace brevolta
{

/** The plug-in's window, 750 × 520: the information panel with the response
    plot, the level meter, a large knob for the distance and two small ones for
    the distance attenuation and the gain, each with a value label that takes
    typed values with unit words, and the units switch.

    Every 100 ms it feeds the meter with the output peaks and brings knobs,
    labels and panel into line with the processor's parameter models; it turns
    knob gestures and typed values into host parameter changes, recomputes the
    response curve whenever a value changed, applies the units choice, tells
    the host which parameter each knob edits, and starts the update check once
    per processor.

    What the host sees of gestures is balanced per parameter: the knobs'
    reports may nest (a drag that starts during a wheel run) and a knob closed
    mid-gesture reports nothing more, so the editor counts open gestures and
    ends whatever is still open when it closes.

    The background picture is scaled down once per display scale and then
    copied at every paint. While the editor is off screen (its window
    minimised, or withdrawn by a host that keeps the editor of a closed
    window) nothing of it is painted: the timer goes on reading the meter and
    the models, but neither the editor nor its controls ask for a paint until
    it shows again.

    Message thread only, but for audioProcessorChanged, which a host's state
    restore may send from another thread: the refresh then runs on the message
    thread, and not at all once the editor is gone. The editor leaves the
    processor's listeners under the processor's change-notice lock, so such a
    notice never reaches an editor being destroyed.
*/
class QvBrevoltaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public juce::AudioProcessorListener,
                                       public QvSwitchListener,
                                       public QvKnobDelegate,
                                       public virtual QvLabelDelegate,
                                       public virtual juce::Timer
{
public:
    /** The editor of a real plug-in: its update check, when it starts one,
        asks the maker's site. */
    explicit QvBrevoltaAudioProcessorEditor (QvBrevoltaAudioProcessor& p);

    /** An editor whose update check asks this address instead (an empty one
        makes the check end at once as failed, without a request). */
    QvBrevoltaAudioProcessorEditor (QvBrevoltaAudioProcessor& p,
                                    const juce::String& versionDocumentAddress);

    ~QvBrevoltaAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex (juce::Component& component) override;

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex,
                                         float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;

    void switchChanged (QvSwitch* source) override;

    void valueChanged (QvKnob* knob) override;
    void resetToDefault (QvKnob* knob) override;
    void dragStarted (QvKnob* knob) override;
    void dragEnded (QvKnob* knob) override;

    void labelTextEdited (QvLabel* label) override;

    void timerCallback() override;

    //==============================================================================
    /** Shows lengths in metric (true) or imperial units: the distance model,
        the distance label's unit words and the switch, then refreshes. */
    void applyUnits (bool metric);

    /** Brings knobs and labels into line with the models, recomputes the
        curve when anything changed, refreshes the panel and repaints. */
    void refresh();

    /** A full resync from the host parameters, labels being edited included. */
    void refreshAll();

    /** Hands the panel its values. */
    void refreshDisplay();

private:
    /** A parameter and the controls that show it. */
    struct ControlSet
    {
        ParameterSet::Entry& entry;
        QvKnob& knob;
        QvLabel& label;
        int openGestures = 0; ///< gestures begun and not yet ended, as the knob reported them
    };

    ControlSet* findControlSet (const QvKnob* knob);
    ControlSet* findControlSet (const QvLabel* label);

    void beginGesture (ControlSet& set);
    void endGesture (ControlSet& set);
    void endOpenGestures();

    /** Repaints the whole editor when it is on screen; off screen it holds
        back every paint until it is on screen again. */
    void repaintWhenOnScreen();

    void startUpdateCheckIfNeeded (const juce::String& versionDocumentAddress);
    void stopUpdateCheck();

    /** Runs the full refresh on the message thread when a change notice
        arrives on another; a pending refresh dies with the editor. */
    class FullRefreshRequest final : public juce::AsyncUpdater
    {
    public:
        explicit FullRefreshRequest (QvBrevoltaAudioProcessorEditor& ownerToRefresh) : owner (ownerToRefresh)
        {
        }
        void handleAsyncUpdate() override { owner.refreshAll(); }

    private:
        QvBrevoltaAudioProcessorEditor& owner;
    };

    /** Passes the repaints that the editor and its controls ask for on to
        the window only while it is open; painting itself is left alone. */
    class RepaintGate final : public juce::CachedComponentImage
    {
    public:
        explicit RepaintGate (juce::Component& componentToPaint) : owner (componentToPaint) {}

        bool isOpen = true;

        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override { return isOpen; }
        bool invalidate (const juce::Rectangle<int>&) override { return isOpen; }
        void releaseResources() override {}

    private:
        juce::Component& owner;
    };

    //==============================================================================
    QvBrevoltaAudioProcessor& audioProcessor;

    QvDisplay display;
    VuMeter levelMeter;
    QvKnob distanceKnob;
    QvLabel distanceLabel;
    QvSwitch unitsSwitch;
    QvKnob distanceAttKnob;
    QvLabel distanceAttLabel;
    QvKnob gainKnob;
    QvLabel gainLabel;

    std::vector<double> responseCurve;
    int responseCurveSize = PlotView::maxPoints; // as many as the plot draws

    AtmospherePresets atmospherePresets;

    std::array<ControlSet, 3> controlSets;
    FullRefreshRequest fullRefreshRequest{*this};

    PrerenderedLayer background;
    juce::Colour backgroundFill;
    RepaintGate* repaintGate = nullptr; // owned by the component base

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvBrevoltaAudioProcessorEditor)
};

} // namespace brevolta
