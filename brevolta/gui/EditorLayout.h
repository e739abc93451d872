#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything sits in the editor: its size, the size of its background
    picture, and the bounds of each control, in editor pixels. The editor lays
    its controls out from here, the panel its plot and help button, and the
    artwork tool draws the background picture's dials, bars, wells and track
    under the same bounds, so that picture and controls cannot drift apart.

    The editor is not resizable: it always has the size given here.
*/
namespace EditorLayout
{
/** A rectangle (x, y, width, height) that can be a constant; JUCE's own
    rectangles cannot. */
struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr int getRight() const noexcept { return x + width; }
    constexpr int getBottom() const noexcept { return y + height; }

    juce::Rectangle<int> toRectangle() const noexcept { return {x, y, width, height}; }
    juce::Rectangle<float> toFloat() const noexcept { return toRectangle().toFloat(); }
    juce::Point<int> getPosition() const noexcept { return {x, y}; }
};

constexpr int width = 750;
constexpr int height = 520;

/** The background picture is drawn at twice the editor's size and shown at
    half size, so that it stays sharp on a display scale of 2. */
constexpr int backgroundScale = 2;
constexpr int backgroundWidth = width * backgroundScale;   // 1500
constexpr int backgroundHeight = height * backgroundScale; // 1040

//==============================================================================
/** The information panel across the top, and the level meter, which lies
    over the panel's right end. */
constexpr Box display{5, 40, width - 30, 230};
constexpr Box levelMeter{width - 77, 61, 48, 126};

/** The large distance knob, its value label and the units switch. */
constexpr Box distanceKnob{89, 302, 152, 152};
constexpr Box distanceLabel{90, 478, 150, 15};
constexpr Box unitsSwitch{259, 286, 60, 40};

/** The small knobs for the distance attenuation and the gain, with their
    value labels. */
constexpr Box distanceAttKnob{580, 280, 70, 70};
constexpr Box distanceAttLabel{644, 310, 67, 15};
constexpr Box gainKnob{580, 433, 70, 70};
constexpr Box gainLabel{644, 463, 67, 15};

//==============================================================================
/** Inside the panel, in the panel's coordinates: the response plot, which the
    panel's scales and readouts are laid out from, and the help button. */
constexpr Box displayPlot{20, 70, 590, 140};
constexpr Box displayHelpButton{278, 30, 35, 19};

/** A box inside the panel in editor coordinates. */
constexpr Box inEditor (Box insideDisplay) noexcept
{
    return {display.x + insideDisplay.x, display.y + insideDisplay.y, insideDisplay.width,
            insideDisplay.height};
}
} // namespace EditorLayout
