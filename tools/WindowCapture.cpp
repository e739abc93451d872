/*
 * Reads a window's pixels back from the X server through a display connection of its own, with
 * Xlib functions loaded from the shared library on each call, and converts them to a JUCE RGB
 * image. isViewable takes the same route to ask for the window's map state. captureWindowOf and
 * isViewable take the X window ID from the component's peer. On other platforms the functions give
 * an invalid image or only check for a peer.
 */
#include "WindowCapture.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace brevolta::WindowCapture
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The shift that brings a channel's mask down to its lowest bit. */
int shiftOf (unsigned long mask)
{
    // Counts the trailing zero bits; a zero mask gives 0.
    int shift = 0;

    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

juce::uint8 channelOf (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    // Scales the channel to 0..255 by its own bit width. With a 16-bit red mask 0xf800 the shift
    // is 11 and the maximum 31, so 16 becomes 131; with an 8-bit mask the values pass unchanged.
    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return (juce::uint8) ((value * 255u) / maximum);
}
} // namespace

/** The few Xlib calls we make, taken from the library at run time as JUCE
    itself does: the host then links no X library of its own, and runs where
    there is none. */
struct Xlib
{
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*) (Display*);
    using GetWindowAttributes = Status (*) (Display*, ::Window, XWindowAttributes*);
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long,
                                 int);

    // Each Xlib object loads the library when it is constructed and closes it when it is
    // destroyed, so its function pointers must not be used after the object is gone.
    juce::DynamicLibrary library{"libX11.so.6"};
    OpenDisplay openDisplay = (OpenDisplay)library.getFunction ("XOpenDisplay");
    CloseDisplay closeDisplay = (CloseDisplay)library.getFunction ("XCloseDisplay");
    GetWindowAttributes getWindowAttributes =
        (GetWindowAttributes)library.getFunction ("XGetWindowAttributes");
    GetImage getImage = (GetImage)library.getFunction ("XGetImage");

    bool isUsable() const noexcept
    {
        return openDisplay != nullptr && closeDisplay != nullptr && getWindowAttributes != nullptr &&
               getImage != nullptr;
    }
};

juce::Image captureWindowOf (juce::Component& shownComponent, juce::Rectangle<int> area)
{
    auto* peer = shownComponent.getPeer();

    if (peer == nullptr)
        return {};

    return captureWindow ((juce::uint64) (juce::pointer_sized_uint)peer->getNativeHandle(), area);
}

bool isViewable (juce::Component& shownComponent)
{
    auto* peer = shownComponent.getPeer();
    const Xlib xlib;

    // No peer gives false. When Xlib is missing, the connection fails or the attributes cannot be
    // read, the answer is true.
    if (peer == nullptr || !xlib.isUsable())
        return peer != nullptr;

    auto* display = xlib.openDisplay (nullptr);

    if (display == nullptr)
        return true;

    XWindowAttributes attributes{};
    const auto known = xlib.getWindowAttributes (display, (::Window)(juce::pointer_sized_uint)peer->getNativeHandle(),
                                                 &attributes) != 0;
    xlib.closeDisplay (display);
    return !known || attributes.map_state == IsViewable;
}

juce::Image captureWindow (juce::uint64 windowId, juce::Rectangle<int> area)
{
    const Xlib xlib;

    if (!xlib.isUsable() || windowId == 0)
        return {};

    const auto window = (::Window)windowId;

    // A connection of our own: the server shares window IDs between clients.
    auto* display = xlib.openDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image result;
    XWindowAttributes attributes{};

    if (xlib.getWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        const juce::Rectangle<int> whole (attributes.width, attributes.height);
        // The area is clipped to the window placed at (0, 0): for an 800 × 600 window, an area
        // (700, 500, 200, 200) becomes (700, 500, 100, 100). An empty result skips XGetImage and
        // leaves the image invalid.
        const auto part = area.isEmpty() ? whole : area.getIntersection (whole);

        if (auto* pixels = part.isEmpty() ? nullptr
                                          : xlib.getImage (display, window, part.getX(), part.getY(),
                                                           (unsigned int)part.getWidth(),
                                                           (unsigned int)part.getHeight(), AllPlanes, ZPixmap))
        {
            // The image is not cleared, since the loops below write every pixel.
            result = juce::Image (juce::Image::RGB, part.getWidth(), part.getHeight(), false);
            const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < part.getHeight(); ++y)
            {
                for (int x = 0; x < part.getWidth(); ++x)
                {
                    // XGetPixel and XDestroyImage are macros over the image's own functions.
                    const auto pixel = XGetPixel (pixels, x, y);
                    out.setPixelColour (x, y,
                                        juce::Colour (channelOf (pixel, pixels->red_mask),
                                                      channelOf (pixel, pixels->green_mask),
                                                      channelOf (pixel, pixels->blue_mask)));
                }
            }

            XDestroyImage (pixels);
        }
    }

    // The display is closed on every path that opened it, whether or not an image came back.
    xlib.closeDisplay (display);
    return result;
}
#else
juce::Image captureWindowOf (juce::Component&, juce::Rectangle<int>)
{
    return {};
}

juce::Image captureWindow (juce::uint64, juce::Rectangle<int>)
{
    return {};
}

bool isViewable (juce::Component& shownComponent)
{
    return shownComponent.getPeer() != nullptr;
}
#endif
} // namespace brevolta::WindowCapture
