#include "PrerenderedLayer.h"

#include <cmath>

namespace brevolta
{

namespace
{
/** Device pixels for a length in component coordinates: enough to cover
    it at a fractional scale too. */
int devicePixels (int length, float scale)
{
    return (int)std::ceil ((float)length * scale);
}
} // namespace

void PrerenderedLayer::forget()
{
    pixels = {};
    pixelScale = 0.0f;
    areaWidth = areaHeight = 0;
}

bool PrerenderedLayer::isKeptFor (float scale, int width, int height, bool opaque) const noexcept
{
    return pixels.isValid() && scale == pixelScale && width == areaWidth && height == areaHeight &&
           pixels.hasAlphaChannel() == !opaque;
}

bool PrerenderedLayer::prepare (float scale, int width, int height, bool opaque)
{
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    const auto w = devicePixels (width, scale);
    const auto h = devicePixels (height, scale);

    if (!(scale > 0.0f) || w <= 0 || h <= 0)
    {
        forget();
        return false;
    }

    // A layer that changes (a knob being turned) is drawn again into the
    // same pixels.
    if (pixels.isValid() && pixels.getFormat() == format && pixels.getWidth() == w && pixels.getHeight() == h)
        pixels.clear (pixels.getBounds());
    else
        pixels = juce::Image (format, w, h, true, juce::SoftwareImageType());

    pixelScale = scale;
    areaWidth = width;
    areaHeight = height;
    return true;
}

void PrerenderedLayer::copyOnto (juce::Graphics& g) const
{
    // Undoing the scale leaves a whole-pixel move, which JUCE draws as a
    // plain copy of the pixels.
    g.drawImageTransformed (pixels, juce::AffineTransform::scale (1.0f / pixelScale), false);
}

} // namespace brevolta
