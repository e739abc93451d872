#pragma once

#include "PrerenderedLayer.h"
#include "QvKnobDelegate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace brevolta
{

/** The editor's rotary knob: one normalised value, drawn as a faint ridge
    texture that turns with the value and a coloured pointer dot that travels
    round the dial. The dial, its arc and its caption belong to the editor's
    background picture; the knob paints only what moves over them.

    Two looks share the class: the large one (scale exactly 1.0, drawn into
    151 x 151) and the small one (any other scale, drawn into 70 x 70). Both
    are drawn from the top-left corner at their fixed size, whatever the
    bounds.

    Input: a drag moves the value by 1/200 per pixel (1/4000 with Shift or
    Ctrl), right and up raising it; a wheel step by deltaY / 10 (deltaY / 200
    with Shift or Ctrl); an Alt-click or a double-click asks the delegate to
    reset. Every gesture lies between dragStarted and dragEnded; a run of
    wheel steps or resets stays open until 100 ms pass without another.

    Each of the two layers is kept as drawn (PrerenderedLayer) until the
    value, the look or the display scale changes, so that the editor's
    repaints of an idle knob only copy pixels.

    Message thread only.
*/
class QvKnob : public juce::Component, public juce::Timer
{
public:
    /** How applyRange keeps the value in range. */
    enum class RangeMode : std::int64_t
    {
        clamp = 0,      // kept within 0 to 1
        lowerBound = 1, // kept at or above 0
        wrap = 2        // wrapped to its fractional part; the angle makes a full turn
    };

    QvKnob();

    void setDelegate (QvKnobDelegate* newDelegate);

    /** Exactly 1.0 selects the large look, anything else the small one. */
    void setScale (double newScale);

    /** Sets the value and keeps it in range; reports nothing. */
    void setValue (double newValue);
    double getValue() const { return value; }

    /** Applies the range mode to the value. */
    void applyRange();

    /** The editor keeps the defaults of these three (clamp, pointer colour 1,
        pointer shown). */
    void setRangeMode (RangeMode newMode);
    RangeMode getRangeMode() const { return rangeMode; }

    /** 1 draws the pointer in its own colour in both looks; 3 draws the small
        look's red pointer. Any other index draws nothing. */
    void setColourIndex (std::int64_t newIndex);
    void setShowPointer (bool shouldShow);

    /** The pointer's angle for a value, in radians clockwise from straight
        up: +-118.8 degrees over 0 to 1, or a full turn in wrap mode. */
    static double angleFor (double value, RangeMode mode);

    //==============================================================================
    /** How a look draws its two images for a pointer angle (angleFor), in the
        knob's coordinates; the artwork tool's preview draws through these too.
        large selects the large look. */

    /** The ridge texture turns with the value through one period of its ridges
        only (20 degrees large, 40 degrees small) and jumps back by a period
        where the angle crosses a multiple of it: fine ridges seem to follow
        the value while the image never turns far from upright. */
    static float textureTurn (double angle, bool large);

    /** The texture (302 x 302 large, 140 x 140 small) turned by textureTurn
        about its centre and drawn at half size. */
    static juce::AffineTransform textureTransform (float turn, bool large);

    /** The pointer dot stays upright while its centre circles pointerOrbitCentre
        at pointerOrbitRadius: two rotations that cancel, with the dot (32 x 32
        large, 11 x 11 small, drawn at half size) carried between them. */
    static juce::AffineTransform pointerTransform (float angle, bool large);

    static constexpr juce::Point<float> largePointerOrbitCentre{75.0f, 76.0f};
    static constexpr float largePointerOrbitRadius = 37.0f;
    static constexpr juce::Point<float> smallPointerOrbitCentre{35.0f, 35.0f};
    static constexpr float smallPointerOrbitRadius = 9.5f;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    void timerCallback() override;

private:
    double lastX = 0.0; // screen position of the last press or drag, whole pixels
    double lastY = 0.0;
    double value = 0.4;
    double scale = 1.0;
    bool showPointer = true;
    bool dragging = false;
    RangeMode rangeMode = RangeMode::clamp;
    std::int64_t colour = 1;
    QvKnobDelegate* delegate = nullptr;

    /** What a kept layer shows: one image turned by one angle. */
    struct LayerContent
    {
        const void* imageData = nullptr;
        float angle = 0.0f;

        bool operator== (const LayerContent& other) const noexcept
        {
            return imageData == other.imageData && angle == other.angle;
        }
    };

    PrerenderedLayer textureLayer;
    LayerContent textureContent;
    PrerenderedLayer pointerLayer;
    LayerContent pointerContent;

    void paintLarge (juce::Graphics& g, double angle);
    void paintSmall (juce::Graphics& g, double angle);

    /** The ridge texture (PNG data of the given size) turned by the turn
        (textureTransform). */
    void paintTexture (juce::Graphics& g, const void* data, int size, float turn, bool large);

    /** The pointer dot (PNG data of the given size) at the angle
        (pointerTransform). */
    void paintPointer (juce::Graphics& g, const void* data, int size, float angle, bool large);

    /** A wheel step or reset opens a timed run, or extends the open one:
        dragStarted only when none is open. */
    void beginOrContinueTimedRun();

    /** Closes the timed run once runEndDelayMs pass without another step. */
    void scheduleRunEnd();

    /** When the open timed run's last step came (Time::getMillisecondCounterHiRes). */
    double lastRunStepMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvKnob)
};

} // namespace brevolta
