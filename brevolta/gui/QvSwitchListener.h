#pragma once

namespace brevolta
{

class QvSwitch;

/** Told of every click and wheel event on a switch; the listener reads the
    position with QvSwitch::getState. */
class QvSwitchListener
{
public:
    virtual ~QvSwitchListener() {}

    virtual void switchChanged (QvSwitch* source) = 0;
};

} // namespace brevolta
