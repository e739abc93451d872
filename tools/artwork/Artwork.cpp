#include "Artwork.h"

#include <cmath>

namespace Artwork
{
namespace
{
juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

juce::Image drawBackground()
{
    auto image = blank (1500, 1040);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202226));
    g.addTransform (juce::AffineTransform::scale (2.0f));

    g.setColour (juce::Colour (0xff15161a));
    g.fillRoundedRectangle ({5.0f, 38.0f, 740.0f, 233.0f}, 8.0f);

    auto dial = [&g] (juce::Point<float> centre, float radius, float arcRadius, juce::Colour arc)
    {
        g.setColour (juce::Colour (0xff2c2f35));
        g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
        juce::Path p;
        p.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                         -juce::MathConstants<float>::twoPi / 3.0f, juce::MathConstants<float>::twoPi / 3.0f,
                         true);
        g.setColour (arc);
        g.strokePath (p, juce::PathStrokeType (2.0f));
    };

    dial ({164.0f, 378.0f}, 66.0f, 73.0f, juce::Colour (0xffff8fe9));
    dial ({615.0f, 315.0f}, 24.0f, 27.0f, juce::Colour (0xff5aa9ff));
    dial ({615.0f, 468.0f}, 24.0f, 27.0f, juce::Colour (0xff5aa9ff));

    g.setColour (juce::Colour (0xff0e0f12));
    g.fillRoundedRectangle ({90.0f, 478.0f, 150.0f, 15.0f}, 4.0f);
    g.fillRoundedRectangle ({644.0f, 310.0f, 67.0f, 15.0f}, 4.0f);
    g.fillRoundedRectangle ({644.0f, 463.0f, 67.0f, 15.0f}, 4.0f);
    g.fillRoundedRectangle ({262.0f, 290.0f, 33.0f, 12.0f}, 6.0f);

    return image;
}

juce::Image drawRidges (int size, int count, float innerRadius, float outerRadius, float width)
{
    auto image = blank (size, size);
    juce::Graphics g (image);
    const auto centre = (float)size / 2.0f;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)60));

    for (int i = 0; i < count; ++i)
    {
        juce::Path ridge;
        ridge.addRectangle (-width / 2.0f, -outerRadius, width, outerRadius - innerRadius);
        g.fillPath (ridge, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float)i /
                                                            (float)count)
                               .translated (centre, centre));
    }

    return image;
}

juce::Image drawDot (int width, int height, float diameter, juce::Colour colour)
{
    auto image = blank (width, height);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillEllipse (
        juce::Rectangle<float> (diameter, diameter).withCentre ({(float)width / 2.0f, (float)height / 2.0f}));
    return image;
}

juce::Image drawHelp (bool lit)
{
    auto image = blank (70, 38);
    juce::Graphics g (image);
    const juce::Rectangle<float> box (2.0f, 2.0f, 66.0f, 34.0f);
    g.setColour (juce::Colour (0xffd8d8d8));

    if (lit)
        g.fillRoundedRectangle (box, 8.0f);
    else
        g.drawRoundedRectangle (box, 8.0f, 2.0f);

    g.setColour (lit ? juce::Colour (0xff1a1a1a) : juce::Colour (0xffd8d8d8));
    g.setFont (20.0f);
    g.drawText ("Help", box, juce::Justification::centred);
    return image;
}

juce::Image drawPopup()
{
    auto image = blank (246, 50);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle ({0.0f, 0.0f, 246.0f, 50.0f}, 6.0f);
    return image;
}

juce::Image drawDistanceMarks()
{
    auto image = blank (379, 379);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffcfcfcf));

    for (int i = 0; i < 36; ++i)
    {
        juce::Path tick;
        tick.addRectangle (-1.0f, -188.0f, 2.0f, 10.0f);
        g.fillPath (tick,
                    juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float)i / 36.0f)
                        .translated (189.5f, 189.5f));
    }

    return image;
}
} // namespace

std::vector<NamedImage> drawAll()
{
    return {
        {"ZRB_background.png", drawBackground()},
        {"KnobTop.png", drawRidges (302, 55, 115.0f, 125.0f, 4.0f)},
        {"ZRB_DistanceMark.png", drawDot (64, 64, 40.0f, juce::Colour (0xffff8fe9))},
        {"KnobSmallWheel.png", drawRidges (140, 19, 39.0f, 47.0f, 3.0f)},
        {"KnobSmallMarker.png", drawDot (22, 22, 10.0f, juce::Colour (0xff5aa9ff))},
        {"KnobSmallMarkerRed.png", drawDot (22, 22, 10.0f, juce::Colour (0xffff4a4a))},
        {"SwitchBase.png", blank (222, 104)},
        {"SwitchTop.png", drawDot (141, 146, 67.0f, juce::Colour (0xff9a9a9a))},
        {"ZRD_HelpOff.png", drawHelp (false)},
        {"ZRD_HelpOn.png", drawHelp (true)},
        {"ZRD_Popup.png", drawPopup()},
        {"ZRB_DistanceMarks.png", drawDistanceMarks()},
    };
}

bool writeAll (const juce::File& folder, juce::String& error)
{
    if (!folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    for (const auto& [fileName, image] : drawAll())
    {
        const auto file = folder.getChildFile (fileName);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;

        if (!format.writeImageToStream (image, png) ||
            !file.replaceWithData (png.getData(), png.getDataSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    return true;
}
} // namespace Artwork
