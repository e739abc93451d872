#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** Makes a control that has no keyboard role leave the keyboard focus alone:
    it never takes the focus, and a click on it does not move the focus.

    When a window gains the X focus, its peer gives the keyboard focus back
    to the component that held it when the window last lost it. Under a
    window manager those focus events come late, after the clicks that
    brought them; a control that had taken the focus at a click would get it
    back over a value label's text box opened since, and what is typed there
    would reach the control instead. In the editor only the value labels and
    their text boxes take the keyboard focus.
*/
inline void leaveKeyboardFocusAlone (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

} // namespace brevolta
