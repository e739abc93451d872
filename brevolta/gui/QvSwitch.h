#pragma once

#include "QvSwitchListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** The units switch: on (the thumb at the right, by the caption for metres)
    means metric lengths, off (at the left, by the caption for feet) imperial.
    The track and captions belong to the editor's background picture; the
    switch draws its thumb over them.

    Any press toggles it; the wheel turned towards the user turns it on, away
    from the user off. Every press and wheel event is reported to the
    listener, changed or not; setState reports nothing.

    Message thread only.
*/
class QvSwitch : public juce::Component
{
public:
    QvSwitch();

    void setListener (QvSwitchListener* newListener);

    /** Moves the thumb without telling the listener. */
    void setState (bool newState);
    bool getState() const { return state; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    /** Where the thumb is drawn, in the switch's coordinates: the left cell
        when off, the right one when on. */
    static juce::Rectangle<int> thumbArea (bool on);

    /** Draws the track image and the thumb image as the switch does, in its
        coordinates; paint gives it the embedded images, the artwork tool's
        preview the ones it has just drawn. */
    static void drawImages (juce::Graphics& g, const juce::Image& track, const juce::Image& thumb, bool on);

private:
    bool state = true;
    QvSwitchListener* listener = nullptr;

    void report();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvSwitch)
};

} // namespace brevolta
