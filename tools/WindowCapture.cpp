#include "WindowCapture.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace WindowCapture
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** The shift that brings a channel's mask down to its lowest bit. */
int shiftOf (unsigned long mask)
{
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

    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto maximum = mask >> shiftOf (mask);
    return (juce::uint8) ((value * 255u) / maximum);
}
} // namespace

juce::Image captureWindowOf (juce::Component& shownComponent)
{
    auto* peer = shownComponent.getPeer();

    if (peer == nullptr)
        return {};

    const auto window = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();

    // A connection of our own: the server shares window IDs between clients.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image result;
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
    {
        if (auto* pixels = XGetImage (display, window, 0, 0, (unsigned int)attributes.width,
                                      (unsigned int)attributes.height, AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < attributes.height; ++y)
            {
                for (int x = 0; x < attributes.width; ++x)
                {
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

    XCloseDisplay (display);
    return result;
}
#else
juce::Image captureWindowOf (juce::Component&)
{
    return {};
}
#endif
} // namespace WindowCapture
