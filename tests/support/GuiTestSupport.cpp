/*
 * Drives JUCE GUI tests from the calling thread. The message loop is run by dispatching messages
 * from the system queue one at a time until a condition or a deadline. Components are shown in
 * desktop windows, and the code waits until the window system has mapped them. Synthetic mouse,
 * wheel and key events are fed straight to the component's peer. Mouse keeps the held buttons
 * between calls, so moves after a press reach JUCE as drags, and the rendering helpers paint into
 * images for per-channel colour checks.
 */
#include "GuiTestSupport.h"

#include "ScreenPresence.h"

#include <cmath>
#include <cstdlib>

namespace juce
{
// JUCE's own message pump for Linux plug-in hosts uses this; the test
// programs have no modal loops to pump with.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace brevolta::GuiTest
{
void runMessageLoop (int milliseconds)
{
    // A condition that never holds makes the loop run until the timeout.
    runMessageLoopUntil ([] { return false; }, milliseconds);
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    // Dispatches one pending message at a time; when none is waiting it sleeps 1 ms rather than
    // spinning.
    while (!condition() && juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    // The condition is checked once more, so a condition met by the last dispatch counts even when
    // the deadline has just passed.
    return condition();
}

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& contentToShow, juce::Point<int> topLeft)
    : content (contentToShow)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        // Without an X display there is no desktop; tests/support/run-with-display
        // gives every test program one.
        std::fprintf (stderr, "No X display: run the editor tests through tests/support/run-with-display\n");
        std::abort();
    }

    content.setTopLeftPosition (topLeft);
    // Added with no style flags; the wait below is needed because the peer exists before the
    // window is mapped.
    content.addToDesktop (0);
    content.setVisible (true);

    // The window manager maps and places the window asynchronously; wait
    // until the window system has it on screen (JUCE takes it for showing
    // before it is mapped), then let the placement settle so screen positions
    // no longer move under the mouse.
    runMessageLoopUntil ([this] { return content.getPeer() != nullptr && ScreenPresence::isOnScreen (content); },
                         5000);
    // toFront(true) also takes keyboard focus, so pressKey reaches this window.
    content.toFront (true);
    runMessageLoop (150);
}

DesktopWindow::~DesktopWindow()
{
    // No message loop runs here: a test that closes a window right after an
    // event must not see timers fire in between.
    if (content.isOnDesktop())
        content.removeFromDesktop();
}

juce::ComponentPeer& DesktopWindow::getPeer() const
{
    // Dereferences without a check: valid only while the content is on the desktop.
    return *content.getPeer();
}

//==============================================================================
Mouse::Mouse (juce::Component& targetComponent) : target (targetComponent)
{
    // The target must already be shown in a window before a Mouse is made for it.
    jassert (target.getPeer() != nullptr);
}

juce::Point<float> Mouse::toPeer (juce::Point<float> position) const
{
    auto* peer = target.getPeer();
    // The peer takes positions in its own component's coordinates, so the point is converted from
    // the target's space; this matters when the target is a child.
    return peer->getComponent().getLocalPoint (&target, position);
}

void Mouse::send (juce::Point<float> position, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);

    // Set before the event so code that reads ModifierKeys::currentModifiers during the callback
    // sees the same keys.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (position), mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

namespace
{
juce::ModifierKeys keysOnly (juce::ModifierKeys keys)
{
    return keys.withoutMouseButtons();
}

juce::ModifierKeys buttonOf (juce::ModifierKeys keys)
{
    // Keeps only the button flags and falls back to the left button; for example keys of shift
    // alone press the left button.
    const auto buttons = keys.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers;
    return juce::ModifierKeys (buttons != 0 ? buttons : juce::ModifierKeys::leftButtonModifier);
}
} // namespace

void Mouse::moveTo (juce::Point<float> position, juce::ModifierKeys keys)
{
    // Any held button is added, so a move while a button is down reaches JUCE as a drag.
    send (position, keysOnly (keys).withFlags (heldButtons.getRawFlags()));
}

void Mouse::press (juce::Point<float> position, juce::ModifierKeys keys)
{
    // The preceding move is sent only when no button is held, so the first press is preceded by an
    // enter and move; heldButtons is then replaced, not merged.
    if (heldButtons.getRawFlags() == 0)
        moveTo (position, keys);

    heldButtons = buttonOf (keys);
    send (position, keysOnly (keys).withFlags (heldButtons.getRawFlags()));
}

void Mouse::dragTo (juce::Point<float> position, juce::ModifierKeys keys)
{
    send (position, keysOnly (keys).withFlags (heldButtons.getRawFlags()));
}

void Mouse::release (juce::Point<float> position, juce::ModifierKeys keys)
{
    // Sending modifiers without button flags is what JUCE takes as the button going up.
    heldButtons = {};
    send (position, keysOnly (keys));
}

void Mouse::click (juce::Point<float> position, juce::ModifierKeys keys)
{
    press (position, keys);
    release (position, keys);
}

void Mouse::doubleClick (juce::Point<float> position, juce::ModifierKeys keys)
{
    // Both clicks carry current timestamps at one position, so they fall within JUCE's
    // double-click time.
    click (position, keys);
    click (position, keys);
}

void Mouse::wheel (juce::Point<float> position, float deltaX, float deltaY, juce::ModifierKeys keys)
{
    auto* peer = target.getPeer();
    jassert (peer != nullptr);

    // Held buttons are carried into the wheel event's modifiers too.
    juce::ModifierKeys::currentModifiers = keysOnly (keys).withFlags (heldButtons.getRawFlags());

    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;

    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (position),
                            juce::Time::currentTimeMillis(), details);
}

//==============================================================================
void pressKey (juce::Component& shownComponent, const juce::KeyPress& key)
{
    auto* peer = shownComponent.getPeer();
    jassert (peer != nullptr);

    // Key down, press and key up in that order, then the modifiers are cleared so later events do
    // not inherit them.
    juce::ModifierKeys::currentModifiers = key.getModifiers();
    peer->handleKeyUpOrDown (true);
    peer->handleKeyPress (key);
    peer->handleKeyUpOrDown (false);
    juce::ModifierKeys::currentModifiers = {};
}

void typeText (juce::Component& shownComponent, const juce::String& text)
{
    // Each character is sent as its own key code with no modifiers.
    for (auto character : text)
        pressKey (shownComponent, juce::KeyPress ((int)character, juce::ModifierKeys(), character));
}

//==============================================================================
juce::Image render (juce::Component& component)
{
    // Clipped to the component's bounds at scale 1, so one image pixel is one component pixel.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image renderOver (juce::Component& component, const juce::Image& backdrop)
{
    // The backdrop is copied, so it is left unchanged, and painted over at the component's
    // position in its parent.
    auto image = backdrop.createCopy().convertedToFormat (juce::Image::ARGB);
    juce::Graphics g (image);
    g.setOrigin (component.getPosition());
    component.paintEntireComponent (g, true);
    return image;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    // The file is written only when PNG encoding succeeded.
    return format.writeImageToStream (image, png) && file.replaceWithData (png.getData(), png.getDataSize());
}

// Compares alpha, red, green and blue separately; with tolerance 2, 0x10 against 0x12 passes and
// against 0x13 fails.
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int)a - (int)b) <= tolerance; };
    return near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) &&
           near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue());
}
} // namespace brevolta::GuiTest
