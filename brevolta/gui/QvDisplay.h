#pragma once

#include "HelpButton.h"
#include "PlotView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** The information panel across the top of the editor: the distance with its
    unit word, the output level that distance attenuation and gain give, the
    attenuation and gain values, the dB and frequency scales around the
    response plot, a blinking message line (the update notice, which leads to
    the purchases page when clicked), the version and the plug-in format.

    It owns the help button and the response plot. The owner feeds it from
    its refresh and keeps it at (5, 40) with the size 720 x 230; the panel
    keeps no link to the processor, stores what it is given and works every
    text out anew when it paints. It fills no background: the editor's
    picture shows through.

    Message thread only.
*/
class QvDisplay : public juce::Component, public juce::Timer
{
public:
    /** Takes the processor's JUCE wrapper type, whose name the panel shows. */
    explicit QvDisplay (int wrapperType);
    ~QvDisplay() override;

    /** The distance in display units: metres, or feet when imperial. Repaints
        only when the value differs from the one stored. */
    void setDistance (float distance);

    /** In dB per doubling of distance. */
    void setDistanceAttenuation (float attenuationDb);

    /** The output gain in dB; minus infinity for a linear gain of 0. */
    void setGain (float gainDb);

    void setImperial (bool isImperial);

    /** The first call with true puts the update notice on the message line,
        for the panel's lifetime; a later false does not take it off. */
    void setUpdateAvailable (bool available);

    /** Hands the response curve, in dB, to the plot (which copies it). */
    void setPlot (const double* points, int count);

    //==============================================================================
    /** The distance readout: the number and the unit word beside it. */
    struct DistanceReadout
    {
        juce::String number;
        juce::String unit;
    };

    /** Metres up to 1 km, then km; feet up to a mile, then miles. */
    static DistanceReadout distanceReadout (float distance, bool imperial);

    /** The level after distance attenuation and gain, in dB: one decimal,
        none below -100 dB. */
    static juce::String outputText (float distance, bool imperial, float attenuationDb, float gainDb);

    /** An attenuation or gain value with one decimal and " dB". */
    static juce::String decibelText (float valueDb);

    /** The name of a JUCE wrapper type (juce::AudioProcessor::WrapperType)
        given by its number: "VST", "VST3", "AU", "AU3", "AAX", or empty for
        any other type or number. */
    static juce::String wrapperTypeName (int wrapperType);

    /** "1.0.2" gives "v1.0.2": the first three parts separated by points. */
    static juce::String formatVersionLabel (const juce::String& version);

    /** The notice the panel shows when an update is available. */
    static juce::String getUpdateNotice();

    /** What the message line shows now: empty while there is no message and
        during the blank part of each blink. */
    juce::String getMessageLineText() const;

    /** The blink counter, 0 to 7; the line shows while it is below 6. */
    int getBlinkTick() const noexcept { return tick; }

    const juce::String& getFormatName() const noexcept { return formatName; }

    PlotView& getPlot() noexcept { return plot; }
    HelpButton& getHelpButton() noexcept { return helpButton; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    float distance = 0.0f;
    float attenuation = 0.0f;
    float gain = 0.0f;
    bool imperial = true;
    int tick = 0;
    bool noticeAdded = false;
    int messageIndex = 0;
    juce::StringArray messages;
    HelpButton helpButton;
    PlotView plot;
    juce::String formatName;

    bool isInMessageZone (juce::Point<float> position) const;
    void drawReadouts (juce::Graphics& g);
    void drawMessageLine (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvDisplay)
};

} // namespace brevolta
