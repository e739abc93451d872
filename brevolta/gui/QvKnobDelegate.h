#pragma once

namespace brevolta
{

class QvKnob;

/** What a knob reports to its owner. Every gesture (a drag, a run of wheel
    steps, an Alt-click or double-click reset) lies between dragStarted and
    dragEnded; the owner reads the new value with QvKnob::getValue. */
class QvKnobDelegate
{
public:
    virtual ~QvKnobDelegate() {}

    virtual void valueChanged (QvKnob* knob) = 0;
    virtual void resetToDefault (QvKnob* knob) = 0;
    virtual void dragStarted (QvKnob* knob) = 0;
    virtual void dragEnded (QvKnob* knob) = 0;
};

} // namespace brevolta
