#include "QvSwitch.h"

#include "BinaryData.h"
#include "KeyboardFocus.h"

namespace brevolta
{

QvSwitch::QvSwitch()
{
    setSize (60, 40);
    leaveKeyboardFocusAlone (*this);
}

void QvSwitch::setListener (QvSwitchListener* newListener)
{
    listener = newListener;
}

void QvSwitch::setState (bool newState)
{
    state = newState;
    repaint();
}

void QvSwitch::report()
{
    if (listener != nullptr)
        listener->switchChanged (this);
}

void QvSwitch::mouseDown (const juce::MouseEvent&)
{
    state = !state;
    report();
    repaint();
}

void QvSwitch::mouseUp (const juce::MouseEvent&)
{
    repaint();
}

void QvSwitch::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A delta of 0 (horizontal scrolling) or NaN fails both tests and leaves
    // the switch where it is; the listener is told all the same.
    if (wheel.deltaY < 0.0f)
        state = true;
    else if (wheel.deltaY > 0.0f)
        state = false;

    report();
    repaint();
}

void QvSwitch::paint (juce::Graphics& g)
{
    drawImages (
        g, juce::ImageCache::getFromMemory (BinaryData::SwitchBase_png, BinaryData::SwitchBase_pngSize),
        juce::ImageCache::getFromMemory (BinaryData::SwitchTop_png, BinaryData::SwitchTop_pngSize), state);
}

juce::Rectangle<int> QvSwitch::thumbArea (bool on)
{
    return {on ? 20 : 0, 0, 20, 20};
}

void QvSwitch::drawImages (juce::Graphics& g, const juce::Image& track, const juce::Image& thumb, bool on)
{
    // The track image is fully transparent; the visible track is part of the
    // background. Its source rectangle is taller than the image, so JUCE
    // draws the whole image at 30/222 by 20/146.
    g.drawImage (track, 5, 3, 30, 20, 0, 0, 222, 146, false);

    const auto cell = thumbArea (on);
    g.drawImage (thumb, cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), 0, 0, 141, 146, false);
}

} // namespace brevolta
