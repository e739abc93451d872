// JUCE declares its X11 window system for code outside its modules only on
// request, before its header is first included.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "ScreenPresence.h"

namespace brevolta::ScreenPresence
{
bool isOnScreen (const juce::Component& component)
{
    if (!component.isShowing())
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return true;

    // Viewable: the window and all its ancestors are mapped. A host that
    // closes a plug-in's window unmaps its own window around ours, which
    // leaves ours mapped but unviewable; a minimised window is unmapped by
    // the window manager.
    XWindowAttributes attributes{};
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (
            windowSystem->getDisplay(), (::Window)(juce::pointer_sized_uint)peer->getNativeHandle(), &attributes) ==
        0)
        return true;

    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}
} // namespace brevolta::ScreenPresence
