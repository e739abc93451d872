#pragma once

#include <juce_graphics/juce_graphics.h>

/** What every drawing of the artwork shares: the colours of the theme, the
    two DejaVu typefaces loaded straight from their files, and the few
    drawing moves that recur (text placed on a baseline, soft glows, recesses,
    screws). Nothing here depends on the machine's font settings, so the
    pictures come out the same wherever the tool runs. */
namespace brevolta::ArtworkStyle
{
namespace Colours
{
// The chassis: a dark graphite, a little lighter at the top where the light falls.
const juce::Colour chassisTop{0xff2a2d33};
const juce::Colour chassisBottom{0xff1b1d21};
const juce::Colour header{0xff131518};

// The display glass, dark enough for the panel's grey texts (down to 0xff787878).
const juce::Colour glass{0xff090b0e};
const juce::Colour glassBottom{0xff07080b};
const juce::Colour plot{0xff0e1218};
const juce::Colour plotEdge{0xff1e2630};

// Recesses: grooves under the arcs, value bars, the switch track.
const juce::Colour well{0xff0b0c0e};
const juce::Colour wellEdge{0xff050607};

// Accents: the large dial and the plot curve share the pink, the small dials the blue.
const juce::Colour pink{0xffff8fe9};
const juce::Colour pinkHot{0xffffd2f6};
const juce::Colour blue{0xff5cb8ff};
const juce::Colour blueHot{0xffc8e8ff};
const juce::Colour red{0xffff5d5d};

// Lettering on the chassis.
const juce::Colour caption{0xffc9cdd4};
const juce::Colour captionDim{0xff80868f};
const juce::Colour engraving{0xff5a5f68};
} // namespace Colours

/** The two typefaces of the lettering, read from the DejaVu font files. */
struct Fonts
{
    /** Loads DejaVuSans.ttf and DejaVuSans-Bold.ttf from the folder; throws
        std::runtime_error naming the missing file when one cannot be read. */
    explicit Fonts (const juce::File& folder);

    juce::Font regular (float height, float extraKerning = 0.0f) const;
    juce::Font bold (float height, float extraKerning = 0.0f) const;

    juce::Typeface::Ptr regularFace;
    juce::Typeface::Ptr boldFace;
};

/** The folder where Debian's fonts-dejavu-core puts the DejaVu fonts. */
juce::File defaultFontFolder();

/** Reads a font file into a typeface; throws std::runtime_error with the
    file's path when it is missing or is not a font. */
juce::Typeface::Ptr loadTypeface (const juce::File& fontFile);

/** Draws one line of text with its baseline at y: starting at x (left),
    centred on x (centred) or ending at x (right), measured by the ink of the
    glyphs so that letter spacing does not push centred text aside. */
void drawTextOnBaseline (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                         float y, juce::Justification justification);

/** The same text pressed into the chassis: a dark shadow half a pixel
    below, the letters above it. */
void drawEngravedText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                       juce::Colour colour, float x, float y, juce::Justification justification);

/** Strokes the path several times, wide and faint to narrow and strong, so
    that it seems to glow in the colour, then once as a solid core with a
    brighter line inside it. */
void strokeGlowing (juce::Graphics& g, const juce::Path& path, juce::Colour colour, juce::Colour hot,
                    float coreWidth);

/** A rounded recess: dark fill, a shadow along its upper inner edge and a
    faint highlight along its lower outer edge, where light would catch the
    lip. */
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** An annular groove between two radii, shaded like drawRecess. */
void drawAnnularGroove (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius);

/** A soft round shadow under a raised disc, offset downwards. */
void drawDiscShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float spread, float alpha);

/** A small slotted screw head; the slot's angle is given so that the screws
    do not all look alike. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);
} // namespace brevolta::ArtworkStyle
