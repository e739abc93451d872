#include "Artwork.h"

#include "ArtworkBackground.h"
#include "ArtworkStyle.h"

#include <cmath>
#include <stdexcept>

namespace brevolta::Artwork
{
namespace
{
using namespace ArtworkStyle;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

constexpr auto twoPi = juce::MathConstants<float>::twoPi;

juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

Rect circle (Point centre, float radius)
{
    return Rect (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

/** A ring of short dark grooves around the image's centre: the knobs'
    grip. The knob turns this texture only within one ridge step and then
    jumps back, so the ridges must be alike. Black at alpha 62 of 255 at
    most: the face under it shows through darkened, never hidden. */
juce::Image drawRidges (int size, int count, float innerRadius, float outerRadius, float innerWidth,
                        float outerWidth)
{
    auto image = blank (size, size);
    juce::Graphics g (image);
    const auto centre = (float)size / 2.0f;

    juce::Path ridge;
    ridge.startNewSubPath (-outerWidth / 2.0f, -outerRadius);
    ridge.lineTo (outerWidth / 2.0f, -outerRadius);
    ridge.lineTo (innerWidth / 2.0f, -innerRadius);
    ridge.lineTo (-innerWidth / 2.0f, -innerRadius);
    ridge.closeSubPath();
    ridge = ridge.createPathWithRoundedCorners (innerWidth * 0.4f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)62));

    for (int i = 0; i < count; ++i)
        g.fillPath (
            ridge,
            juce::AffineTransform::rotation (twoPi * (float)i / (float)count).translated (centre, centre));

    return image;
}

/** A round pointer light: a soft halo, the dot with a hot centre, a thin
    rim. */
juce::Image drawDot (int size, float dotRadius, float glowRadius, juce::Colour colour, juce::Colour hot)
{
    auto image = blank (size, size);
    juce::Graphics g (image);
    const Point centre{(float)size / 2.0f, (float)size / 2.0f};

    juce::ColourGradient glow (colour.withAlpha (0.55f), centre, colour.withAlpha (0.0f),
                               centre.translated (glowRadius, 0.0f), true);
    glow.addColour (dotRadius / glowRadius, colour.withAlpha (0.55f));
    glow.addColour ((dotRadius + (glowRadius - dotRadius) * 0.3f) / glowRadius, colour.withAlpha (0.2f));
    g.setGradientFill (glow);
    g.fillEllipse (circle (centre, glowRadius));

    const auto highlight = centre.translated (-dotRadius * 0.25f, -dotRadius * 0.3f);
    juce::ColourGradient body (hot, highlight, colour, highlight.translated (dotRadius * 1.1f, 0.0f), true);
    body.addColour (0.35, colour.interpolatedWith (hot, 0.5f));
    g.setGradientFill (body);
    g.fillEllipse (circle (centre, dotRadius));

    g.setColour (colour.darker (0.45f).withAlpha (0.8f));
    g.drawEllipse (circle (centre, dotRadius - 0.4f), 0.8f);
    return image;
}

/** The thumb is drawn into a 20 × 20 cell from its 141 × 146 picture, so
    the picture's disc is drawn 146/141 taller than wide to come out round. */
juce::Image drawSwitchThumb()
{
    auto image = blank (141, 146);
    juce::Graphics g (image);
    const auto disc = Rect (67.0f, 67.0f * 146.0f / 141.0f).withCentre ({70.5f, 73.0f});

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc3c7ce), disc.getCentreX(), disc.getY(),
                                             juce::Colour (0xff9ea2aa), disc.getCentreX(), disc.getBottom(),
                                             false));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xff6d7179));
    g.drawEllipse (disc.reduced (1.5f), 3.0f);
    return image;
}

/** The help button's two faces: an outline with light letters, or a light
    plate with dark letters. Drawn at twice the size the button shows them. */
juce::Image drawHelp (const Fonts& fonts, bool lit)
{
    auto image = blank (70, 38);
    juce::Graphics g (image);
    const Rect box{1.5f, 1.5f, 67.0f, 35.0f};
    const juce::Colour light (0xffe4e7ec);

    g.setColour (light);

    if (lit)
        g.fillRoundedRectangle (box, 8.0f);
    else
        g.drawRoundedRectangle (box, 8.0f, 2.5f);

    const auto font = fonts.bold (20.0f, 0.02f);
    juce::GlyphArrangement capital;
    capital.addLineOfText (font, "H", 0.0f, 0.0f);
    const auto capitalHeight = capital.getBoundingBox (0, -1, false).getHeight();

    g.setColour (lit ? juce::Colour (0xff15171a) : light);
    drawTextOnBaseline (g, "Help", font, box.getCentreX(), box.getCentreY() + capitalHeight / 2.0f,
                        juce::Justification::horizontallyCentred);
    return image;
}

/** A small menu box with a spinner at its right end. */
juce::Image drawPopup()
{
    auto image = blank (246, 50);
    juce::Graphics g (image);
    const Rect box{0.5f, 0.5f, 245.0f, 49.0f};

    g.setColour (juce::Colour (0xff0b0c0f).withAlpha (0.78f));
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (210.0f, 8.0f, 1.0f, 34.0f);

    juce::Path chevrons;
    chevrons.startNewSubPath (221.0f, 20.0f);
    chevrons.lineTo (228.5f, 13.0f);
    chevrons.lineTo (236.0f, 20.0f);
    chevrons.startNewSubPath (221.0f, 30.0f);
    chevrons.lineTo (228.5f, 37.0f);
    chevrons.lineTo (236.0f, 30.0f);
    g.setColour (juce::Colour (0xffd4d8de));
    g.strokePath (chevrons,
                  juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

/** A dial scale: 36 ticks, one every 10°, the ones every 30° longer. */
juce::Image drawDistanceMarks()
{
    auto image = blank (379, 379);
    juce::Graphics g (image);

    for (int i = 0; i < 36; ++i)
    {
        const auto major = i % 3 == 0;
        juce::Path tick;
        tick.startNewSubPath (0.0f, -186.0f);
        tick.lineTo (0.0f, major ? -170.0f : -176.0f);
        g.setColour (juce::Colour (major ? 0xffe2e5ea : 0xffb9bec6));
        g.strokePath (tick,
                      juce::PathStrokeType (major ? 3.0f : 2.2f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded),
                      juce::AffineTransform::rotation (twoPi * (float)i / 36.0f).translated (189.5f, 189.5f));
    }

    return image;
}
} // namespace

std::vector<NamedImage> drawAll()
{
    const Fonts fonts (defaultFontFolder());

    return {
        {"ZRB_background.png", ArtworkBackground::draw (fonts)},
        // 54 ridges, one every 6⅔°: the texture's 20° jump is three ridges, so it is not seen.
        {"KnobTop.png", drawRidges (302, 54, 115.0f, 125.0f, 3.2f, 4.6f)},
        {"ZRB_DistanceMark.png", drawDot (64, 14.0f, 30.0f, Colours::pink, Colours::pinkHot)},
        {"KnobSmallWheel.png", drawRidges (140, 19, 38.5f, 47.5f, 2.6f, 3.8f)},
        {"KnobSmallMarker.png", drawDot (22, 5.0f, 10.5f, Colours::blue, Colours::blueHot)},
        {"KnobSmallMarkerRed.png", drawDot (22, 5.0f, 10.5f, Colours::red, juce::Colour (0xffffd0d0))},
        // The switch's track is part of the background; this layer must leave no mark.
        {"SwitchBase.png", blank (222, 104)},
        {"SwitchTop.png", drawSwitchThumb()},
        {"ZRD_HelpOff.png", drawHelp (fonts, false)},
        {"ZRD_HelpOn.png", drawHelp (fonts, true)},
        {"ZRD_Popup.png", drawPopup()},
        {"ZRB_DistanceMarks.png", drawDistanceMarks()},
    };
}

juce::Image find (const std::vector<NamedImage>& images, const juce::String& fileName)
{
    for (const auto& named : images)
        if (named.fileName == fileName)
            return named.image;

    return {};
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return png.getMemoryBlock();
}

bool writeAll (const juce::File& folder, juce::String& error)
{
    std::vector<NamedImage> images;

    try
    {
        images = drawAll();
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }

    if (!folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    for (const auto& [fileName, image] : images)
    {
        const auto file = folder.getChildFile (fileName);
        const auto png = encodePng (image);

        if (png.isEmpty() || !file.replaceWithData (png.getData(), png.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    return true;
}
} // namespace brevolta::Artwork
