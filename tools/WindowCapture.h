#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reads back from the windowing system what a window shows on screen,
    windows of other programs or plug-ins embedded in it included: the picture
    a user sees, not what JUCE would paint. X11 only; elsewhere it gives an
    invalid image. */
namespace brevolta::WindowCapture
{
/** The pixels of the window that shows this component, as an RGB image of the
    window's size, or of this area of it (in the window's pixels); an invalid
    image when it cannot be read. */
juce::Image captureWindowOf (juce::Component& shownComponent, juce::Rectangle<int> area = {});

/** The same for a window given by its ID in the windowing system, which may
    belong to another program. */
juce::Image captureWindow (juce::uint64 windowId, juce::Rectangle<int> area = {});

/** Whether the window that shows this component is on screen: it and every
    window it lies in mapped (a window manager maps a new window when it gets
    to it, some time after the program asked). False without a window; true
    where the windowing system cannot be asked. */
bool isViewable (juce::Component& shownComponent);
} // namespace brevolta::WindowCapture
