#include "QvKnob.h"

#include "BinaryData.h"
#include "KeyboardFocus.h"

#include <cmath>
#include <limits>

namespace brevolta
{

namespace
{
constexpr double twoPi = 6.283185307179586;

// The pointer sweeps 0.66 of a turn, from -118.8 to +118.8 degrees. The
// offset is the double just below 0.33, which puts value 0.5 a hair clockwise
// of straight up.
constexpr double sweep = 0.66;
constexpr double sweepOffset = 0.32999999999999996;

// The periods of the ridge textures: 20 degrees large, 40 degrees small.
constexpr double largeRidgePeriod = 0.3490658503988659;
constexpr double smallRidgePeriod = 0.6981317007977318;

constexpr int runEndDelayMs = 100;

bool isFineMode (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown();
}
} // namespace

QvKnob::QvKnob()
{
    setSize (30, 30);
    leaveKeyboardFocusAlone (*this);
}

void QvKnob::setDelegate (QvKnobDelegate* newDelegate)
{
    delegate = newDelegate;
}

void QvKnob::setScale (double newScale)
{
    scale = newScale;
    repaint();
}

void QvKnob::setValue (double newValue)
{
    value = newValue;
    applyRange();
    repaint();
}

void QvKnob::applyRange()
{
    switch (rangeMode)
    {
    case RangeMode::clamp:
        value = std::fmax (0.0, std::fmin (1.0, value));
        break;
    case RangeMode::lowerBound:
        value = std::fmax (0.0, value);
        break;
    case RangeMode::wrap:
        if (value > 1.0 || value < 0.0)
            value = value - std::floor (value);
        break;
    }
}

void QvKnob::setRangeMode (RangeMode newMode)
{
    rangeMode = newMode;
    repaint();
}

void QvKnob::setColourIndex (std::int64_t newIndex)
{
    colour = newIndex;
    repaint();
}

void QvKnob::setShowPointer (bool shouldShow)
{
    showPointer = shouldShow;
    repaint();
}

double QvKnob::angleFor (double v, RangeMode mode)
{
    if (mode == RangeMode::wrap)
        return twoPi * (v - 0.5);

    return twoPi * (sweep * v - sweepOffset);
}

float QvKnob::textureTurn (double angle, bool large)
{
    // The angle reduced into [0, period), in single precision for drawing.
    const auto period = large ? largeRidgePeriod : smallRidgePeriod;
    return (float)(angle - period * std::floor (angle / period));
}

juce::AffineTransform QvKnob::textureTransform (float turn, bool large)
{
    const auto centre = large ? 151.0f : 70.0f;
    return juce::AffineTransform::rotation (turn, centre, centre).scaled (0.5f);
}

juce::AffineTransform QvKnob::pointerTransform (float angle, bool large)
{
    // The dot's centre circles the look's pointer orbit centre at its radius.
    if (large)
        return juce::AffineTransform::rotation (-angle, 22.0f, 22.0f)
            .scaled (0.5f)
            .translated (64.0f, 27.0f)
            .rotated (angle, 75.0f, 75.0f)
            .translated (-5.0f, -4.0f);

    return juce::AffineTransform::rotation (-angle, 11.0f, 11.0f)
        .scaled (0.5f)
        .translated (29.5f, 20.0f)
        .rotated (angle, 35.0f, 35.0f);
}

//==============================================================================
void QvKnob::paint (juce::Graphics& g)
{
    // Nothing here may throw: an exception leaving a paint call takes the
    // host down with it. A value whose angle cannot be drawn in single
    // precision (NaN, infinity, or beyond the float range) draws nothing
    // rather than going through a NaN transform.
    const auto angle = angleFor (value, rangeMode);

    if (!(std::abs (angle) <= (double)std::numeric_limits<float>::max()))
        return;

    if (scale == 1.0)
        paintLarge (g, angle);
    else
        paintSmall (g, angle);
}

void QvKnob::paintLarge (juce::Graphics& g, double angle)
{
    if (colour != 1)
    {
        jassertfalse; // the large look has one pointer colour
        return;
    }

    paintTexture (g, BinaryData::KnobTop_png, BinaryData::KnobTop_pngSize, textureTurn (angle, true), true);

    if (showPointer)
        paintPointer (g, BinaryData::ZRB_DistanceMark_png, BinaryData::ZRB_DistanceMark_pngSize, (float)angle,
                      true);
}

void QvKnob::paintSmall (juce::Graphics& g, double angle)
{
    const void* pointerData = nullptr;
    int pointerSize = 0;

    if (colour == 1)
    {
        pointerData = BinaryData::KnobSmallMarker_png;
        pointerSize = BinaryData::KnobSmallMarker_pngSize;
    }
    else if (colour == 3)
    {
        pointerData = BinaryData::KnobSmallMarkerRed_png;
        pointerSize = BinaryData::KnobSmallMarkerRed_pngSize;
    }
    else
    {
        jassertfalse; // no pointer of this colour
        return;
    }

    paintTexture (g, BinaryData::KnobSmallWheel_png, BinaryData::KnobSmallWheel_pngSize,
                  textureTurn (angle, false), false);

    if (showPointer)
        paintPointer (g, pointerData, pointerSize, (float)angle, false);
}

void QvKnob::paintTexture (juce::Graphics& g, const void* data, int size, float turn, bool large)
{
    const LayerContent content{data, turn};
    const auto transform = textureTransform (turn, large);

    textureLayer.paint (g, getWidth(), getHeight(), false, !(content == textureContent),
                        [&] (juce::Graphics& layer)
                        {
                            const auto texture = juce::ImageCache::getFromMemory (data, size);
                            layer.drawImageTransformed (texture, transform, false);
                        });

    textureContent = content;
}

void QvKnob::paintPointer (juce::Graphics& g, const void* data, int size, float angle, bool large)
{
    const auto transform = pointerTransform (angle, large);

    const LayerContent content{data, angle};

    // The pointer has a layer of its own: where its glow meets the texture,
    // drawing it over the texture's pixels gives other roundings than
    // drawing it together with them.
    pointerLayer.paint (g, getWidth(), getHeight(), false, !(content == pointerContent),
                        [&] (juce::Graphics& layer)
                        {
                            const auto pointer = juce::ImageCache::getFromMemory (data, size);
                            layer.drawImageTransformed (pointer, transform, false);
                        });

    pointerContent = content;
}

//==============================================================================
void QvKnob::mouseDown (const juce::MouseEvent& e)
{
    if (dragging)
        return;

    const auto& mods = e.mods;

    // Ctrl alone (with or without Alt) is left to the host; with Shift it
    // is the fine drag.
    if (mods.isCtrlDown() && !mods.isShiftDown())
        return;

    if (mods.isAltDown() && !mods.isShiftDown())
    {
        if (delegate != nullptr)
        {
            beginOrContinueTimedRun();
            delegate->resetToDefault (this);
            scheduleRunEnd();
        }

        return;
    }

    const auto position = e.getScreenPosition();
    lastX = position.x;
    lastY = position.y;
    dragging = true;

    if (delegate != nullptr)
        delegate->dragStarted (this);
}

void QvKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const auto position = e.getScreenPosition();
    const auto x = (double)position.x;
    const auto y = (double)position.y;

    // Right and up raise the value. Movement beyond the range is not kept:
    // turning back starts moving the value at once.
    const auto pixels = (int)((x - lastX) - (y - lastY));
    value += pixels / (isFineMode (e.mods) ? 4000.0 : 200.0);
    applyRange();

    lastX = x;
    lastY = y;

    if (delegate != nullptr)
        delegate->valueChanged (this);

    repaint();
}

void QvKnob::mouseUp (const juce::MouseEvent&)
{
    if (!dragging)
        return;

    if (delegate != nullptr)
        delegate->dragEnded (this);

    dragging = false;
}

void QvKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (delegate == nullptr)
        return;

    beginOrContinueTimedRun();
    delegate->resetToDefault (this);
    scheduleRunEnd();
}

void QvKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (dragging)
        return;

    // A step of unknown size would throw the value to one end of its range
    // and on to the host.
    if (!std::isfinite (wheel.deltaY))
        return;

    beginOrContinueTimedRun();

    if (wheel.deltaY != 0.0f)
    {
        value += (double)(wheel.deltaY / (isFineMode (e.mods) ? 200.0f : 10.0f));
        applyRange();

        if (delegate != nullptr)
            delegate->valueChanged (this);
    }

    scheduleRunEnd();
    repaint();
}

void QvKnob::scheduleRunEnd()
{
    lastRunStepMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (runEndDelayMs);
}

void QvKnob::timerCallback()
{
    // JUCE's timer thread counts a new timer's time from its own last wake,
    // which can come well before the timer was started (most of all on a
    // busy machine), so the callback may come early. The run ends only once
    // the delay has really passed since its last step.
    const auto remainingMs = runEndDelayMs - (juce::Time::getMillisecondCounterHiRes() - lastRunStepMs);

    if (remainingMs >= 1.0)
    {
        startTimer ((int)std::ceil (remainingMs));
        return;
    }

    if (delegate != nullptr)
        delegate->dragEnded (this);

    stopTimer();
}

void QvKnob::beginOrContinueTimedRun()
{
    if (isTimerRunning())
        stopTimer();
    else if (delegate != nullptr)
        delegate->dragStarted (this);
}

} // namespace brevolta
