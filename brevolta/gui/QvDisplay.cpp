/*
 * Draws the information panel's texts around the response plot and drives its blinking message
 * line from a 400 ms timer. The setters only store values and ask for a repaint; paint works every
 * string out anew from the stored distance, units, attenuation and gain through static helpers
 * that need no panel instance. The timer steps a tick counter, moves to the next message once per
 * eight ticks, and the line is drawn only while the tick is below six. The message box is both
 * where the line is drawn and where a click opens the purchases page, and that zone exists only
 * once a message has been added.
 */
#include "QvDisplay.h"

#include "BrowserLauncher.h"
#include "EditorLayout.h"
#include "EngineConstants.h"
#include "KeyboardFocus.h"
#include "MakerSite.h"
#include "NumberText.h"
#include "ParameterModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <utility>

namespace brevolta
{

namespace
{

// The blink: the message shows for six ticks of 400 ms, then is blank for two.
constexpr int blinkIntervalMs = 400;
// One cycle takes 8 × 400 = 3200 ms: 2400 ms shown, then 800 ms blank.
constexpr int ticksPerBlink = 8;
constexpr int ticksShown = 6;

// The message line, which is also where a click opens the purchases page
// (its edges included).
constexpr EditorLayout::Box messageBox{300, 1, 350, 20};

const juce::Colour valueColour (0xffffffffu);
const juce::Colour captionColour (0xff787878u);
const juce::Colour unitColour (0xffebebebu);
const juce::Colour scaleColour (0xff999999u);

// Turns integer layout numbers into the float area that drawText takes.
juce::Rectangle<float> box (int x, int y, int width, int height)
{
    return juce::Rectangle<int> (x, y, width, height).toFloat();
}

// Font and colour are set on every call because the Graphics context keeps them from one draw to
// the next; the final true lets drawText shorten text too wide for its area with an ellipsis.
void drawBox (juce::Graphics& g, const juce::String& text, float height, juce::Colour colour,
              juce::Rectangle<float> area, juce::Justification justification)
{
    g.setFont (height);
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

// Here y is the text's baseline, not the top of a box.
void drawAtBaseline (juce::Graphics& g, const juce::String& text, float height, juce::Colour colour, int x,
                     int y)
{
    g.setFont (height);
    g.setColour (colour);
    g.drawSingleLineText (text, x, y, juce::Justification::left);
}
} // namespace

// The format name is worked out once; the blink timer runs from construction whether or not there
// is a message.
QvDisplay::QvDisplay (int wrapperType) : formatName (wrapperTypeName (wrapperType))
{
    setSize (30, 30);
    leaveKeyboardFocusAlone (*this);
    addAndMakeVisible (helpButton);
    addAndMakeVisible (plot);
    startTimer (blinkIntervalMs);
}

QvDisplay::~QvDisplay()
{
    stopTimer();
}

//==============================================================================
void QvDisplay::setDistance (float newDistance)
{
    // The exact comparison lets a repeated value skip the repaint; the other setters repaint on
    // every call.
    if (newDistance != distance)
    {
        distance = newDistance;
        repaint();
    }
}

void QvDisplay::setDistanceAttenuation (float attenuationDb)
{
    attenuation = attenuationDb;
    repaint();
}

void QvDisplay::setGain (float gainDb)
{
    gain = gainDb;
    repaint();
}

void QvDisplay::setImperial (bool isImperial)
{
    imperial = isImperial;
    repaint();
}

void QvDisplay::setUpdateAvailable (bool available)
{
    // The flag keeps repeated calls from adding the notice again.
    if (available && !noticeAdded)
    {
        messages.add (getUpdateNotice());
        noticeAdded = true;
    }

    repaint();
}

void QvDisplay::setPlot (const double* points, int count)
{
    plot.setPoints (points, count);
    repaint();
}

//==============================================================================
QvDisplay::DistanceReadout QvDisplay::distanceReadout (float v, bool isImperial)
{
    // The larger unit takes over at exactly one of it, or a hair below.
    auto reaches = [v] (float unitSize)
    { return v > unitSize || std::abs (static_cast<double> (v - unitSize)) < 0.001; };

    if (isImperial)
    {
        if (reaches (5280.0f))
            return {NumberText::fixed (static_cast<double> (v / 5280.0f), 1), "miles"};

        return {NumberText::fixed (static_cast<double> (v), 0), "feet"};
    }

    // Example: 999.9995 m is within 0.001 of 1000, so it shows as "1.0" km; 999.0 m shows as
    // "999.0" meters. Feet get no decimal, the other units one.
    if (reaches (1000.0f))
        return {NumberText::fixed (static_cast<double> (v / 1000.0f), 1), "km"};

    return {NumberText::fixed (static_cast<double> (v), 1), "meters"};
}

juce::String QvDisplay::outputText (float v, bool isImperial, float attenuationDb, float gainDb)
{
    // The attenuation law works in metres, so a distance in feet is converted first.
    const auto metres =
        isImperial ? static_cast<float> (static_cast<double> (v) / ParameterModel::feetPerMetre) : v;

    auto attenuationLevel = 0.0f;

    // At 1 m or less the attenuation term stays 0 dB. Above it the level is the exponent times
    // 20·log10 of the distance, a loss that grows with distance for a positive attenuation.
    if (metres > 1.0f)
    {
        const auto exponent = -static_cast<double> (attenuationDb) / EngineConstants::decibelsPerDoubling;
        attenuationLevel =
            static_cast<float> (20.0 * std::log10 (std::pow (static_cast<double> (metres), exponent)));
    }

    const float output = attenuationLevel + gainDb;
    // Example: an output of -120.34 dB is shown with no decimal, -99.96 dB with one.
    return NumberText::fixed (static_cast<double> (output), output < -100.0f ? 0 : 1);
}

juce::String QvDisplay::decibelText (float valueDb)
{
    return NumberText::fixed (static_cast<double> (valueDb), 1) + " dB";
}

juce::String QvDisplay::wrapperTypeName (int wrapperType)
{
    using Type = juce::AudioProcessor::WrapperType;

    // The number is compared with JUCE's types rather than cast to one: a
    // number that names none of them has no value of the enumeration.
    const std::pair<Type, const char*> names[] = {
        {Type::wrapperType_VST, "VST"},      {Type::wrapperType_VST3, "VST3"},
        {Type::wrapperType_AudioUnit, "AU"}, {Type::wrapperType_AudioUnitv3, "AU3"},
        {Type::wrapperType_AAX, "AAX"},
    };

    for (const auto& [type, name] : names)
        if (wrapperType == static_cast<int> (type))
            return name;

    // A number that matches none of the listed types gives an empty name.
    return {};
}

juce::String QvDisplay::formatVersionLabel (const juce::String& version)
{
    const auto parts = juce::StringArray::fromTokens (version, ".", {});
    return "v" + parts[0] + "." + parts[1] + "." + parts[2];
}

juce::String QvDisplay::getUpdateNotice()
{
    return "Update available at " + MakerSite::getDomain();
}

juce::String QvDisplay::getMessageLineText() const
{
    // With no messages the index operator gives an empty string, so the line is empty too.
    return tick < ticksShown ? messages[messageIndex] : juce::String();
}

//==============================================================================
bool QvDisplay::isInMessageZone (juce::Point<float> position) const
{
    // Without a message there is no click zone, so the cursor stays normal and clicks do nothing.
    if (messages.isEmpty())
        return false;

    // The position is rounded to whole pixels and both edges of the box count as inside.
    const auto x = juce::roundToInt (position.x);
    const auto y = juce::roundToInt (position.y);
    return x >= messageBox.x && x <= messageBox.getRight() && y >= messageBox.y &&
           y <= messageBox.getBottom();
}

void QvDisplay::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isInMessageZone (e.position) ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void QvDisplay::mouseDown (const juce::MouseEvent& e)
{
    // Also while the line is blank in its blink: the notice is still there.
    if (isInMessageZone (e.position))
        BrowserLauncher::open (MakerSite::getPurchasesUrl());
}

void QvDisplay::timerCallback()
{
    // With a single message the index wraps back to 0, so that message repeats; with none it is
    // reset to 0 as well.
    if (++tick >= ticksPerBlink)
    {
        tick = 0;

        if (++messageIndex >= messages.size())
            messageIndex = 0;
    }

    // A repaint is needed on every tick, not just at phase changes, because paint decides from the
    // tick alone whether the line is drawn.
    repaint();
}

void QvDisplay::resized()
{
    helpButton.setBounds (EditorLayout::displayHelpButton.toRectangle());
    plot.setBounds (EditorLayout::displayPlot.toRectangle());
}

//==============================================================================
void QvDisplay::paint (juce::Graphics& g)
{
    drawReadouts (g);
    drawMessageLine (g);

    // The version comes from the plug-in's build-time version string.
    drawBox (g, formatVersionLabel (JucePlugin_VersionString), 12.0f, scaleColour, box (263, 6, 65, 20),
             juce::Justification::horizontallyCentred);
    drawBox (g, formatName, 12.0f, scaleColour, box (122, 33, 70, 20), juce::Justification::bottomLeft);
}

void QvDisplay::drawReadouts (juce::Graphics& g)
{
    // The distance readouts and the scale labels are placed relative to the plot's edges, so they
    // follow it if its layout box moves.
    const auto p = EditorLayout::displayPlot.toRectangle();
    const auto right = p.getRight();
    const auto readout = distanceReadout (distance, imperial);

    drawBox (g, readout.number, 40.0f, valueColour, box (right - 335, 40, 155, 20),
             juce::Justification::bottomRight);
    drawBox (g, "Distance", 15.0f, captionColour, box (right - 175, 22, 130, 20),
             juce::Justification::bottomLeft);
    drawBox (g, readout.unit, 15.0f, unitColour, box (right - 175, 37, 130, 20),
             juce::Justification::bottomLeft);

    drawBox (g, outputText (distance, imperial, attenuation, gain), 30.0f, valueColour,
             box (425, 39, 150, 20), juce::Justification::bottomRight);
    drawBox (g, "Output", 15.0f, captionColour, box (580, 22, 130, 20), juce::Justification::bottomLeft);
    drawBox (g, "dB", 15.0f, unitColour, box (580, 37, 130, 20), juce::Justification::bottomLeft);

    // Centred on the plot's 6 dB rows, 28 pixels apart.
    const char* dbLabels[] = {"0 dB", "-6 dB", "-12 dB", "-18 dB", "-24 dB"};

    // Label k's 10-pixel box starts at the plot top minus 2 plus 28·k, so its centre lies 3 pixels
    // below the plot top plus 28·k.
    for (int k = 0; k < 5; ++k)
        drawBox (g, dbLabels[k], 11.0f, scaleColour, box (right, p.getY() - 2 + 28 * k, 40, 10),
                 juce::Justification::centred);

    // Centred under the grid lines of 20 Hz, 100 Hz, 1 kHz, 10 kHz and 20 kHz.
    const char* frequencyLabels[] = {"20", "100", "1K", "10K", "20K"};
    // These centres are offsets from the plot's left edge; each 40-pixel box starts 20 pixels left
    // of its centre.
    const int frequencyCentres[] = {11, 142, 333, 522, 582};

    for (int k = 0; k < 5; ++k)
        drawBox (g, frequencyLabels[k], 11.0f, scaleColour,
                 box (p.getX() - 20 + frequencyCentres[k], p.getBottom() + 5, 40, 10),
                 juce::Justification::centred);

    // Each value line is drawn 11 pixels below the baseline of its caption.
    drawAtBaseline (g, "Dist Att", 11.0f, captionColour, right + 58, p.getY() + 99);
    drawAtBaseline (g, "Gain", 11.0f, captionColour, right + 58, p.getY() + 125);
    drawAtBaseline (g, decibelText (attenuation), 11.0f, unitColour, right + 58, p.getY() + 110);
    drawAtBaseline (g, decibelText (gain), 11.0f, unitColour, right + 58, p.getY() + 136);
}

void QvDisplay::drawMessageLine (juce::Graphics& g)
{
    // During the two blank ticks nothing is drawn, but a click in the zone still opens the page.
    if (tick >= ticksShown)
        return;

    drawBox (g, messages[messageIndex], 11.0f, valueColour, messageBox.toFloat(),
             juce::Justification::centredTop);
}

} // namespace brevolta
