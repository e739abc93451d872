#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace brevolta
{
/** Mouse clicks and key strokes sent through the X server with the XTest
    extension, as a user's would arrive: the window manager sees them and the
    windows' own focus events follow from them, whichever program owns the
    window. The X libraries are loaded at run time (libX11.so.6, libXtst.so.6).

    Works on the display that DISPLAY names; one thread at a time.
*/
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;

    /** False when there is no display or the libraries or the extension are
        missing; why, in getProblem. */
    bool isUsable() const noexcept { return problem.isEmpty(); }
    const juce::String& getProblem() const noexcept { return problem; }

    /** Moves the pointer to (x, y) in the window's own coordinates and clicks
        the left button there, holding it down this long (0: pressed and
        released at once, as a tap on a touchpad). */
    bool clickInWindow (juce::uint64 window, int x, int y, int holdMs);

    /** Presses the left button at (x, y) in the window's own coordinates, then
        moves the pointer with the button held to (toX, toY) and releases it
        there: a press that a button under the first place sees without the
        release that would click it. */
    bool pressAndReleaseElsewhere (juce::uint64 window, int x, int y, int toX, int toY);

    /** Types the text key by key: digits, lower-case letters, blanks, commas,
        points and minus signs. */
    bool type (const juce::String& text);

    /** Presses and releases one key given by its X name ("Return", "Escape"). */
    bool pressKey (const juce::String& keyName);

    /** The window that has the X input focus (where keys go), 0 when none
        or it cannot be asked. */
    juce::uint64 getFocusedWindow();

private:
    struct Library;
    std::unique_ptr<Library> x;
    void* display = nullptr;
    juce::String problem;

    bool strike (unsigned long keysym);
    bool moveInWindow (juce::uint64 window, int x, int y);
};
} // namespace brevolta
