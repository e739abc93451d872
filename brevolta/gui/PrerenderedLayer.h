#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** One layer of a component's drawing, kept as the device pixels it gave.

    The editor repaints itself ten times a second whether anything changed or
    not, and its pictures are drawn scaled and turned: resampling them anew
    at every paint would cost far more than all the rest. A layer is drawn
    once into an image of the component's area at the graphics context's
    physical pixel scale (the display's scale, which a host or JUCE's desktop
    scale may set above 1); every later paint at that scale copies the image
    one to one onto the device pixels, without resampling, until the owner
    says that what the layer shows has changed.

    Drawn into transparent pixels and then copied, a layer leaves the pixels
    that drawing it directly would leave: JUCE blends each resampled pixel
    (scaled by its edge coverage) over transparent as the pixel itself, and
    copying blends that same pixel over what lies beneath. So each layer that
    lies over another is a layer of its own, never merged with the one
    beneath it. Only JUCE's single-precision rounding of where it samples a
    turned image depends on where on the device the drawing lies, as it
    already does on how a paint's clip splits the rows: a layer kept at the
    origin and copied elsewhere may differ from drawing it there directly by
    one step in a few pixels.

    Message thread only.
*/
class PrerenderedLayer
{
public:
    /** Draws the layer over the area (0, 0, width, height) of the context's
        coordinates. drawLayer (juce::Graphics&) paints it in those
        coordinates; it runs only when nothing is kept for the context's
        pixel scale and area, or when the owner says the layer changed. An
        opaque layer (one that covers every pixel of its area) is kept
        without an alpha channel, which copies faster. */
    template <typename DrawFunction>
    void paint (juce::Graphics& g, int width, int height, bool opaque, bool changed, DrawFunction&& drawLayer)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (changed || !isKeptFor (scale, width, height, opaque))
        {
            if (!prepare (scale, width, height, opaque))
                return;

            juce::Graphics layerGraphics (pixels);
            layerGraphics.addTransform (juce::AffineTransform::scale (scale));
            drawLayer (layerGraphics);
        }

        copyOnto (g);
    }

    /** Lets the kept pixels go; the next paint draws the layer anew. */
    void forget();

private:
    bool isKeptFor (float scale, int width, int height, bool opaque) const noexcept;

    /** An image of the area at this scale, transparent (or for an opaque
        layer black); false when there is nothing to draw into. */
    bool prepare (float scale, int width, int height, bool opaque);

    void copyOnto (juce::Graphics& g) const;

    juce::Image pixels;
    float pixelScale = 0.0f;
    int areaWidth = 0;
    int areaHeight = 0;
};

} // namespace brevolta
