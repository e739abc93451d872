#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component can be seen on the screen at all. */
namespace brevolta::ScreenPresence
{
/** True when the component is showing in a window that the windowing system
    has on screen: not hidden, not minimised and, on X11, with its window and
    every window it lies in mapped. A plug-in's window lies inside the host's,
    so this also sees the host withdraw or minimise its own window, which
    JUCE's isShowing does not. Covered by other windows still counts as on
    screen. Message thread only. */
bool isOnScreen (const juce::Component& component);
} // namespace brevolta::ScreenPresence
