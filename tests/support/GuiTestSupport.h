#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the editor's tests stand on: JUCE's real message loop (timers, async
    calls, window events), components shown in real windows on the X display
    that tests/support/run-with-display starts, mouse and keyboard input sent
    through the window's peer exactly as the windowing system's events are,
    and rendering into images for pixel checks.

    Message thread only (the test's own thread, which owns JUCE's message
    manager in these programs). */
namespace brevolta::GuiTest
{
/** Runs the message loop for this long. */
void runMessageLoop (int milliseconds);

/** Runs the message loop until the condition holds or the time is up;
    returns the condition. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Shows a component in a window of its own on the desktop, at a fixed place,
    and waits until the window manager has mapped and placed it; takes the
    window off the desktop again when it goes. The component must outlive
    it. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> topLeft = {40, 40});
    ~DesktopWindow();

    DesktopWindow (const DesktopWindow&) = delete;
    DesktopWindow& operator= (const DesktopWindow&) = delete;

    juce::ComponentPeer& getPeer() const;

private:
    juce::Component& content;
};

/** A mouse that sends its events to the window that shows a component, at
    positions in that component's coordinates. Presses, moves and releases
    go through JUCE's mouse input source like the window system's own, so
    the component gets enter, down, drag, up and double-click callbacks in
    JUCE's real order and timing (two clicks within JUCE's double-click time
    count as a double-click). Keyboard modifiers are given with each event
    and become JUCE's current modifiers. */
class Mouse
{
public:
    explicit Mouse (juce::Component& target);

    /** Moves without a button held. */
    void moveTo (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** Presses a button (the left one unless keys names another) at the
        position, moving there first. */
    void press (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** Moves with the pressed button held. */
    void dragTo (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** Releases the button at the position. */
    void release (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** press then release at one position. */
    void click (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** Two clicks in quick succession. */
    void doubleClick (juce::Point<float> position, juce::ModifierKeys keys = {});

    /** One wheel event; deltaY > 0 turns away from the user. */
    void wheel (juce::Point<float> position, float deltaX, float deltaY, juce::ModifierKeys keys = {});

private:
    juce::Component& target;
    juce::ModifierKeys heldButtons;

    void send (juce::Point<float> position, juce::ModifierKeys mods);
    juce::Point<float> toPeer (juce::Point<float> position) const;
};

/** Sends a key press to the window that shows the component; it reaches the
    component that has the keyboard focus, as a real key press would. */
void pressKey (juce::Component& shownComponent, const juce::KeyPress& key);

/** Types the text one character at a time. */
void typeText (juce::Component& shownComponent, const juce::String& text);

/** The component and its children painted into an ARGB image of its size,
    over transparent pixels. */
juce::Image render (juce::Component& component);

/** The component painted over an opaque backdrop (an image the size of its
    parent's area, or a plain colour) at its own position: what the user
    sees of it. */
juce::Image renderOver (juce::Component& component, const juce::Image& backdrop);

/** Writes an image as PNG (to look at a rendering while working on it). */
bool savePng (const juce::Image& image, const juce::File& file);

/** True when the two colours differ by at most tolerance in every channel. */
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 0);
} // namespace brevolta::GuiTest
