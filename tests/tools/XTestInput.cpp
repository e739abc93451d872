/*
 * Sends synthetic pointer and key events through the X server with the XTest extension, with every
 * Xlib and XTest entry point looked up from the shared libraries at run time into a Library struct
 * that the instance owns. The constructor resolves the functions, opens the display and checks for
 * the extension, and records the first failure in problem. The public actions check isUsable
 * before they touch the display. Clicks and drags turn window coordinates into root coordinates,
 * fake the motion and the button, and call XSync after each step so the server holds the event
 * before the next one. Keys go from name to keysym to keycode in strike, and each input ends with
 * a short pause.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>

namespace brevolta
{
namespace
{
/** After each click and key stroke, time for it to be handled, as a person
    leaves it. */
constexpr int pauseAfterInputMs = 15;
} // namespace

/** The Xlib and XTest calls used, taken from the libraries at run time as JUCE
    and the host's window capture do. */
struct XTestInput::Library
{
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*) (Display*);
    using DefaultRoot = ::Window (*) (Display*);
    using TranslateCoordinates = Bool (*) (Display*, ::Window, ::Window, int, int, int*, int*, ::Window*);
    using StringToKeysym = KeySym (*) (const char*);
    using KeysymToKeycode = KeyCode (*) (Display*, KeySym);
    using Sync = int (*) (Display*, Bool);
    using QueryExtension = Bool (*) (Display*, int*, int*, int*, int*);
    using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
    using FakeButton = int (*) (Display*, unsigned int, Bool, unsigned long);
    using FakeKey = int (*) (Display*, unsigned int, Bool, unsigned long);
    using GetInputFocus = int (*) (Display*, ::Window*, int*);

    // The libraries are declared before the function pointers, so members are built in that order
    // and both libraries are open when the getFunction initialisers below run; a library that
    // could not be opened yields null pointers, which isComplete catches.
    juce::DynamicLibrary xlib{"libX11.so.6"};
    juce::DynamicLibrary xtst{"libXtst.so.6"};

    OpenDisplay openDisplay = (OpenDisplay)xlib.getFunction ("XOpenDisplay");
    CloseDisplay closeDisplay = (CloseDisplay)xlib.getFunction ("XCloseDisplay");
    DefaultRoot defaultRoot = (DefaultRoot)xlib.getFunction ("XDefaultRootWindow");
    TranslateCoordinates translateCoordinates =
        (TranslateCoordinates)xlib.getFunction ("XTranslateCoordinates");
    StringToKeysym stringToKeysym = (StringToKeysym)xlib.getFunction ("XStringToKeysym");
    KeysymToKeycode keysymToKeycode = (KeysymToKeycode)xlib.getFunction ("XKeysymToKeycode");
    Sync sync = (Sync)xlib.getFunction ("XSync");
    QueryExtension queryExtension = (QueryExtension)xtst.getFunction ("XTestQueryExtension");
    FakeMotion fakeMotion = (FakeMotion)xtst.getFunction ("XTestFakeMotionEvent");
    FakeButton fakeButton = (FakeButton)xtst.getFunction ("XTestFakeButtonEvent");
    FakeKey fakeKey = (FakeKey)xtst.getFunction ("XTestFakeKeyEvent");
    GetInputFocus getInputFocus = (GetInputFocus)xlib.getFunction ("XGetInputFocus");

    bool isComplete() const noexcept
    {
        // All twelve functions must be present, because every later call goes through these
        // pointers without checking them again.
        return openDisplay != nullptr && closeDisplay != nullptr && defaultRoot != nullptr &&
               translateCoordinates != nullptr && stringToKeysym != nullptr && keysymToKeycode != nullptr &&
               sync != nullptr && queryExtension != nullptr && fakeMotion != nullptr &&
               fakeButton != nullptr && fakeKey != nullptr && getInputFocus != nullptr;
    }
};

XTestInput::XTestInput() : x (std::make_unique<Library>())
{
    if (!x->isComplete())
    {
        problem = "libX11.so.6 or libXtst.so.6 is missing";
        return;
    }

    // Passing nullptr makes Xlib open the display named by the DISPLAY environment variable.
    display = x->openDisplay (nullptr);

    if (display == nullptr)
    {
        problem = "cannot open the X display";
        return;
    }

    // The four outputs are not read; only whether the server has the extension matters.
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // When the extension is missing the display stays open, and the destructor closes it.
    if (!x->queryExtension ((Display*)display, &eventBase, &errorBase, &major, &minor))
        problem = "the X server has no XTest extension";
}

XTestInput::~XTestInput()
{
    // The display is null when the libraries were incomplete or the open failed, so it is closed
    // only when it was opened.
    if (display != nullptr)
        x->closeDisplay ((Display*)display);
}

bool XTestInput::moveInWindow (juce::uint64 window, int x0, int y0)
{
    auto* d = (Display*)display;
    int rootX = 0, rootY = 0;
    ::Window child = 0;

    // Maps the window-relative point to root-window coordinates, and returns false when the server
    // cannot translate it.
    if (!x->translateCoordinates (d, (::Window)window, x->defaultRoot (d), x0, y0, &rootX, &rootY, &child))
        return false;

    // Screen -1 tells XTest to use the pointer's current screen, and CurrentTime sends the event
    // without delay.
    x->fakeMotion (d, -1, rootX, rootY, CurrentTime);
    return true;
}

bool XTestInput::clickInWindow (juce::uint64 window, int x0, int y0, int holdMs)
{
    if (!isUsable() || !moveInWindow (window, x0, y0))
        return false;

    auto* d = (Display*)display;
    // Button 1 is the left button. XSync with False keeps queued events and waits until the press
    // has reached the server, so the hold below is timed from the real press.
    x->fakeButton (d, 1, True, CurrentTime);
    x->sync (d, False);

    // A hold of zero or less releases the button at once.
    if (holdMs > 0)
        juce::Thread::sleep (holdMs);

    x->fakeButton (d, 1, False, CurrentTime);
    x->sync (d, False);
    juce::Thread::sleep (pauseAfterInputMs);
    return true;
}

bool XTestInput::pressAndReleaseElsewhere (juce::uint64 window, int x0, int y0, int toX, int toY)
{
    if (!isUsable() || !moveInWindow (window, x0, y0))
        return false;

    auto* d = (Display*)display;
    x->fakeButton (d, 1, True, CurrentTime);
    x->sync (d, False);
    juce::Thread::sleep (pauseAfterInputMs);

    // If the second translation fails the pointer stays at the press point, but the release still
    // follows and false is returned.
    const auto moved = moveInWindow (window, toX, toY);
    x->sync (d, False);
    juce::Thread::sleep (pauseAfterInputMs);

    // Released in any case, so that no button is left held.
    x->fakeButton (d, 1, False, CurrentTime);
    x->sync (d, False);
    juce::Thread::sleep (pauseAfterInputMs);
    return moved;
}

bool XTestInput::type (const juce::String& text)
{
    // For example, "1.5 m" becomes the keys 1, period, 5, space, m. An upper-case letter returns
    // false at that character, and any keys already struck stay typed.
    for (auto c : text)
    {
        juce::String name;

        // Digits and lower-case letters are their own X keysym names.
        if (juce::CharacterFunctions::isDigit (c) || juce::CharacterFunctions::isLowerCase (c))
            name = juce::String::charToString (c);
        else if (c == ' ')
            name = "space";
        else if (c == ',')
            name = "comma";
        else if (c == '.')
            name = "period";
        else if (c == '-')
            name = "minus";
        else
            return false;

        if (!pressKey (name))
            return false;
    }

    return true;
}

bool XTestInput::pressKey (const juce::String& keyName)
{
    if (!isUsable())
        return false;

    // A name that Xlib does not know gives NoSymbol, and strike then reports false without sending
    // anything.
    return strike (x->stringToKeysym (keyName.toRawUTF8()));
}

juce::uint64 XTestInput::getFocusedWindow()
{
    if (!isUsable())
        return 0;

    ::Window focus = 0;
    int revertTo = 0;
    // A focus of None reads back as 0.
    x->getInputFocus ((Display*)display, &focus, &revertTo);
    return (juce::uint64)focus;
}

bool XTestInput::strike (unsigned long keysym)
{
    auto* d = (Display*)display;
    // A keysym that has no key in the server's current keyboard map gives keycode 0, and nothing
    // is sent.
    const KeyCode keycode = keysym != NoSymbol ? x->keysymToKeycode (d, keysym) : KeyCode{0};

    if (keycode == 0)
        return false;

    // The press and the release go out back to back, and a single XSync covers both.
    x->fakeKey (d, keycode, True, CurrentTime);
    x->fakeKey (d, keycode, False, CurrentTime);
    x->sync (d, False);
    juce::Thread::sleep (pauseAfterInputMs);
    return true;
}
} // namespace brevolta
