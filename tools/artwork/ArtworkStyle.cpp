/*
 * Loads the two DejaVu typefaces from files and supplies the drawing steps the artwork repeats:
 * text set on a baseline, engraved text, glowing strokes, recesses, annular grooves, disc shadows
 * and screws. Fonts is built once from a folder and then hands out sized fonts. loadTypeface
 * throws on a file it cannot read or whose first bytes carry none of the accepted font tags, so a
 * bad font stops the tool before anything is drawn. The helpers set colours and fills on the
 * Graphics they are given and leave them set; only drawRecess restores its narrowed clip, so
 * callers choose their own colour afterwards.
 */
#include "ArtworkStyle.h"

#include <stdexcept>

namespace brevolta::ArtworkStyle
{
juce::File defaultFontFolder()
{
    // A fixed path; nothing here checks that it exists, and a missing folder shows up only when
    // loadTypeface fails to read a file from it.
    return juce::File ("/usr/share/fonts/truetype/dejavu");
}

juce::Typeface::Ptr loadTypeface (const juce::File& fontFile)
{
    // Builds each exception message the same way: the reason, the file's full path and a note on
    // where the fonts come from.
    const auto failure = [&fontFile] (const char* what)
    {
        return std::runtime_error (
            juce::String (what).toStdString() + " " + fontFile.getFullPathName().toStdString() +
            " (Debian's fonts-dejavu-core installs it; scripts/install-deps sets it up)");
    };

    juce::MemoryBlock data;

    // Existence is checked before reading, and an empty file is refused as well, so the tag test
    // below never reads from an empty block.
    if (!fontFile.existsAsFile() || !fontFile.loadFileAsData (data) || data.isEmpty())
        throw failure ("cannot read the font file");

    // JUCE hands the bytes to FreeType and crashes when FreeType refuses them,
    // so anything that is not a TrueType or OpenType file stops here.
    const auto tag = data.getSize() >= 4 ? juce::ByteOrder::bigEndianInt (data.getData()) : 0u;

    // Only three leading tags are let through; a file shorter than four bytes gets tag 0 above and
    // is refused here.
    if (tag != 0x00010000u && tag != juce::ByteOrder::bigEndianInt ("OTTO") &&
        tag != juce::ByteOrder::bigEndianInt ("true"))
        throw failure ("not a font file:");

    // The typeface keeps its own copy of the bytes.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    // A typeface with an empty name counts as a failed load, just like a null pointer.
    if (typeface == nullptr || typeface->getName().isEmpty())
        throw failure ("not a font file:");

    return typeface;
}

// The regular face loads before the bold one; if either throws, the constructor throws and no
// Fonts object exists.
Fonts::Fonts (const juce::File& folder)
    : regularFace (loadTypeface (folder.getChildFile ("DejaVuSans.ttf"))),
      boldFace (loadTypeface (folder.getChildFile ("DejaVuSans-Bold.ttf")))
{
}

juce::Font Fonts::regular (float height, float extraKerning) const
{
    // The extra kerning factor widens the spacing in proportion to the height; the default of 0
    // leaves the typeface's own spacing.
    return juce::Font (regularFace).withHeight (height).withExtraKerningFactor (extraKerning);
}

juce::Font Fonts::bold (float height, float extraKerning) const
{
    return juce::Font (boldFace).withHeight (height).withExtraKerningFactor (extraKerning);
}

void drawTextOnBaseline (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                         float y, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // Laid out at the origin first, so the glyphs can be measured before they are moved into
    // place.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The box excludes whitespace, so leading or trailing spaces do not shift where the ink lands.
    const auto ink = glyphs.getBoundingBox (0, -1, false);

    // Left is the default: the ink's left edge, not the advance origin, is put at x.
    auto dx = x - ink.getX();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        dx = x - ink.getCentreX();
    else if (justification.testFlags (juce::Justification::right))
        dx = x - ink.getRight();

    // The line was laid out on baseline 0, so moving it down by y puts its baseline at y. For ink
    // from 1.5 to 41.5 centred on x = 100, dx = 100 − 21.5 = 78.5.
    glyphs.moveRangeOfGlyphs (0, -1, dx, y);
    glyphs.draw (g);
}

void drawEngravedText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                       juce::Colour colour, float x, float y, juce::Justification justification)
{
    // The shadow goes down first, half a pixel lower, so the letters drawn over it leave only its
    // lower fringe showing.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    drawTextOnBaseline (g, text, font, x, y + 0.5f, justification);
    g.setColour (colour);
    drawTextOnBaseline (g, text, font, x, y, justification);
}

void strokeGlowing (juce::Graphics& g, const juce::Path& path, juce::Colour colour, juce::Colour hot,
                    float coreWidth)
{
    const struct
    {
        float widthFactor;
        float alpha;
    } halo[] = {{5.0f, 0.045f}, {3.4f, 0.08f}, {2.2f, 0.16f}};

    for (const auto& layer : halo)
    {
        g.setColour (colour.withAlpha (layer.alpha));
        g.strokePath (path, juce::PathStrokeType (coreWidth * layer.widthFactor, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setColour (colour);
    g.strokePath (
        path, juce::PathStrokeType (coreWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The bright line is 30% of the core's width at 75% alpha, so the core's own colour still
    // shows at its edges.
    g.setColour (hot.withAlpha (0.75f));
    g.strokePath (path, juce::PathStrokeType (coreWidth * 0.3f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    // The lip's highlight first, so the recess itself covers its inner half.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), area.getX(), area.getY(),
                                             juce::Colours::white.withAlpha (0.10f), area.getX(),
                                             area.getBottom(), false));
    // Stroked half a pixel outside the area and 1 pixel wide, so the fill below covers its inner
    // half and only the outer lip stays lit.
    g.drawRoundedRectangle (area.expanded (0.5f), cornerRadius + 0.5f, 1.0f);

    juce::Path shape;
    shape.addRoundedRectangle (area, cornerRadius);
    g.setColour (Colours::well);
    g.fillPath (shape);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip keeps the square gradient fill inside the rounded corners; the saved state
        // restores the clip afterwards.
        g.reduceClipRegion (shape);
        // The shadow is 4 pixels deep, or 45% of the height for shallow recesses: a recess 6
        // pixels high gets a 2.7-pixel shadow.
        const auto shadowDepth = juce::jmin (4.0f, area.getHeight() * 0.45f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), area.getX(),
                                                 area.getY(), juce::Colours::black.withAlpha (0.0f),
                                                 area.getX(), area.getY() + shadowDepth, false));
        g.fillRect (area);
    }

    g.setColour (Colours::wellEdge);
    g.strokePath (shape, juce::PathStrokeType (0.6f));
}

void drawAnnularGroove (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius)
{
    const auto circle = [centre] (float radius)
    { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre); };

    juce::Path ring;
    ring.addEllipse (circle (outerRadius));
    ring.addEllipse (circle (innerRadius));
    // Even-odd filling turns the inner circle into a hole, so only the ring between the radii is
    // filled.
    ring.setUsingNonZeroWinding (false);

    g.setColour (Colours::well);
    g.fillPath (ring);

    const auto top = centre.y - outerRadius;
    const auto bottom = centre.y + outerRadius;

    // The outer wall is shaded at the top and lit at the bottom, the inner wall the other way round.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), centre.x, top,
                                             juce::Colours::white.withAlpha (0.10f), centre.x, bottom,
                                             false));
    // The outer wall's line sits a quarter pixel outside the outer radius, and the inner wall's
    // line a quarter pixel inside the inner radius, so both lie on the groove's edges rather than
    // across it.
    g.drawEllipse (circle (outerRadius + 0.25f), 1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), centre.x, top,
                                             juce::Colours::black.withAlpha (0.5f), centre.x, bottom, false));
    g.drawEllipse (circle (innerRadius - 0.25f), 0.75f);
}

void drawDiscShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float spread, float alpha)
{
    // The shadow is moved down by 35% of the spread, so it shows more below the disc than above
    // it.
    const auto shadowCentre = centre.translated (0.0f, spread * 0.35f);
    const auto outer = radius + spread;
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (alpha), shadowCentre,
                                 juce::Colours::black.withAlpha (0.0f), shadowCentre.translated (outer, 0.0f),
                                 true);
    // With the extra stop the shadow stays at full alpha out to the disc's radius and fades only
    // across the spread: radius 4 and spread 1.5 put the stop at 4 / 5.5 ≈ 0.73.
    shadow.addColour (radius / outer, juce::Colours::black.withAlpha (alpha));
    g.setGradientFill (shadow);
    g.fillEllipse (juce::Rectangle<float> (outer * 2.0f, outer * 2.0f).withCentre (shadowCentre));
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto disc = [centre] (float r)
    { return juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre); };

    drawDiscShadow (g, centre, radius, 1.5f, 0.6f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5e66), centre.x, centre.y - radius,
                                             juce::Colour (0xff23262a), centre.x, centre.y + radius, false));
    g.fillEllipse (disc (radius));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disc (radius), 0.4f);

    juce::Path slot;
    // The slot is built centred on the origin, 1.44 radii long and 0.32 thick, so the rotation
    // turns it about its middle before it is moved to the centre.
    slot.addRoundedRectangle (-radius * 0.72f, -radius * 0.16f, radius * 1.44f, radius * 0.32f,
                              radius * 0.1f);
    const auto place = juce::AffineTransform::rotation (slotAngle).translated (centre);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // A faint copy 0.35 pixels lower goes under the dark slot and leaves a lit lower edge.
    g.fillPath (slot, place.translated (0.0f, 0.35f));
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillPath (slot, place);
}
} // namespace brevolta::ArtworkStyle
