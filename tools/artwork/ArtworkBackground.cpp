/*
 * Draws the editor's static face into one opaque ARGB image, working throughout in editor
 * coordinates and letting a single scale transform in draw map them to the image's pixels. The
 * Face namespace derives each placement from EditorLayout and the controls' own geometry (QvKnob's
 * pointer orbit centres, QvSwitch's thumb areas), so the face's dials, track and wells line up
 * with what the controls later paint over them. draw calls the painters in a fixed order, and each
 * later layer paints over the earlier ones, so shadows, grooves and bodies stack as listed.
 * Scatter's fixed seeds make the brushing and machining marks identical on every run.
 */
#include "ArtworkBackground.h"

#include "EditorLayout.h"
#include "QvKnob.h"
#include "QvSwitch.h"

#include <cmath>

namespace brevolta::ArtworkBackground
{
namespace
{
using namespace ArtworkStyle;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

constexpr auto pi = juce::MathConstants<float>::pi;
// Width and height in editor units; the background scale transform set in draw stretches these to
// the image's full pixel size.
constexpr auto editorWidth = (float)EditorLayout::width;
constexpr auto editorHeight = (float)EditorLayout::height;

// The knobs sweep ±118.8° from straight up; their arcs run a little further, to ±120°.
constexpr auto arcHalfAngle = 2.0f * pi / 3.0f;

/** Where the controls draw over the face, in editor coordinates: taken from
    the editor's layout and the controls' own geometry (the knobs' turning
    centres, the switch's thumb positions), with the sizes of what only the
    face has. */
namespace Face
{
// Adds the control-local turning centre to the knob box's top-left, e.g. a box at (x, y) with
// turning centre (cx, cy) gives (x + cx, y + cy) in editor coordinates.
Point knobCentre (const EditorLayout::Box& knob, Point turningCentre)
{
    return knob.getPosition().toFloat() + turningCentre;
}

// The switch's thumb area for one state, moved by the switch's position; false is the left (feet)
// end and true the right (metres) end, so the track built from them spans x 262 to 296 and y 290
// to 302.
Point thumbCentre (bool on)
{
    return (EditorLayout::unitsSwitch.getPosition() + QvSwitch::thumbArea (on).getCentre()).toFloat();
}

// The panel component covers x 5 to 725; the glass runs on to the same margin
// from the right edge, so that it sits in the face with even margins, and a
// little above and below the panel.
const Rect display = Rect::leftTopRightBottom (
    (float)EditorLayout::display.x, (float)EditorLayout::display.y - 1.5f,
    (float)(EditorLayout::width - EditorLayout::display.x), (float)EditorLayout::display.getBottom() + 1.0f);
// The plot's box goes through EditorLayout::inEditor before use, whereas the meter's and the
// labels' boxes are used as stored; all of them must be in editor coordinates, since draw's
// transform only scales.
const Rect plot = EditorLayout::inEditor (EditorLayout::displayPlot).toFloat();
const Rect meter = EditorLayout::levelMeter.toFloat();

// Centred on the pointer's orbit, so the ticks, groove, arc and knob body are all concentric with
// the path the knob's pointer dot takes.
const Point largeDial = knobCentre (EditorLayout::distanceKnob, QvKnob::largePointerOrbitCentre);
// Radii nest outward: cap 51, knob 65, arc 73, then the groove's outer edge at 80 and the ticks
// from 82.5, so the arc lies inside the groove and clear of the knob.
constexpr float largeArcRadius = 73.0f;
constexpr float largeKnobRadius = 65.0f;
constexpr float largeCapRadius = 51.0f;

// Both small dials use the same orbit centre offset, so they differ only by their knob boxes'
// positions.
const Point attenuationDial = knobCentre (EditorLayout::distanceAttKnob, QvKnob::smallPointerOrbitCentre);
const Point gainDial = knobCentre (EditorLayout::gainKnob, QvKnob::smallPointerOrbitCentre);
// The arc at 27 sits outside the knob's 24.5 and inside the groove that drawSmallDial runs from
// 25.1 to 30.
constexpr float smallArcRadius = 27.0f;
constexpr float smallKnobRadius = 24.5f;
constexpr float smallCapRadius = 16.0f;

const Rect distanceBar = EditorLayout::distanceLabel.toFloat();
const Rect attenuationBar = EditorLayout::distanceAttLabel.toFloat();
const Rect gainBar = EditorLayout::gainLabel.toFloat();

// Holds the thumb at either end: (269, 296) for feet, (289, 296) for metres.
const Rect switchTrack = Rect::leftTopRightBottom (thumbCentre (false).x - 7.0f, thumbCentre (false).y - 6.0f,
                                                   thumbCentre (true).x + 7.0f, thumbCentre (true).y + 6.0f);

// Fixed rather than taken from the layout; with radius 110 the fan spans x 335 to 555 and y 288 to
// 508.
const Point fan{445.0f, 398.0f};
constexpr float fanRadius = 110.0f;
} // namespace Face

// The square bounds of side 2 × radius around the centre, as JUCE's ellipse calls take bounds;
// e.g. centre (24, 18.5), radius 7 gives x 17, y 11.5, 14 × 14.
Rect circle (Point centre, float radius)
{
    return Rect (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

// JUCE measures this angle in radians clockwise from straight up, so 0 is 12 o'clock and pi / 4 is
// up and to the right.
Point polar (Point centre, float radius, float angleFromUp)
{
    return centre.getPointOnCircumference (radius, angleFromUp);
}

/** A small deterministic generator for the brushing and the machining
    marks, so that the picture is the same at every run. */
class Scatter
{
public:
    // Each seed gives its own fixed sequence, which is why every spun cap gets a different seed.
    explicit Scatter (juce::uint32 seed) : state (seed) {}

    float next()
    {
        // A linear congruential step; the unsigned 32-bit arithmetic wraps modulo 2^32 by
        // definition, so the sequence is the same on every platform.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1) in steps of 2^-24, every one of
        // them exact in a float's 24-bit significand.
        return (float)(state >> 8) / (float)(1u << 24);
    }

private:
    juce::uint32 state;
};

//==============================================================================
void drawChassis (juce::Graphics& g)
{
    // The gradient starts at y 40, just below the 37-unit header, so the visible chassis shades
    // from there downward.
    g.setGradientFill (juce::ColourGradient (Colours::chassisTop, 0.0f, 40.0f, Colours::chassisBottom, 0.0f,
                                             editorHeight, false));
    g.fillRect (0.0f, 0.0f, editorWidth, editorHeight);

    // Fine horizontal brushing: short streaks a shade lighter or darker.
    Scatter scatter (0x5eed);

    for (int i = 0; i < 2600; ++i)
    {
        // Rows fall on half-unit steps from 38 to 519.5 (floor gives 0 to 963); at the
        // background's double size a half unit is one pixel.
        const auto y = 38.0f + std::floor (scatter.next() * 964.0f) * 0.5f;
        // x runs from -50 to 750, so streaks may start off the left edge and run past the right
        // one; length is 40 to 300 and alpha 0.012 to 0.034.
        const auto x = scatter.next() * 800.0f - 50.0f;
        const auto length = 40.0f + scatter.next() * 260.0f;
        const auto light = scatter.next() < 0.5f;
        const auto alpha = 0.012f + scatter.next() * 0.022f;
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        g.fillRect (x, y, length, 0.5f);
    }

    // The corners fall off into shadow.
    juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), 375.0f, 380.0f,
                                   juce::Colours::black.withAlpha (0.35f), 375.0f + 470.0f, 380.0f, true);
    // A transparent stop at 0.55 of the radial gradient keeps everything within about 258 units of
    // the centre (0.55 × 470) untouched, so the darkening reaches only the corners.
    vignette.addColour (0.55, juce::Colours::black.withAlpha (0.0f));
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, editorWidth, editorHeight);
}

void drawHeader (juce::Graphics& g, const Fonts& fonts)
{
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff1a1c20), 0.0f, 0.0f, Colours::header, 0.0f, 37.0f, false));
    g.fillRect (0.0f, 0.0f, editorWidth, 37.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A half-unit highlight along the header's top edge, one pixel tall in the image.
    g.fillRect (0.0f, 0.0f, editorWidth, 0.5f);

    // The maker's mark: an orbit with the pink pointer dot on it, then the word.
    const Point mark{24.0f, 18.5f};
    g.setColour (Colours::caption);
    g.drawEllipse (circle (mark, 7.0f), 1.7f);
    // The header-coloured disc cuts a gap in the ring around the dot's place (45° from up), so the
    // pink dot that follows sits in a clear break.
    g.setColour (Colours::header);
    g.fillEllipse (circle (polar (mark, 7.0f, pi * 0.25f), 3.4f));
    g.setColour (Colours::pink);
    g.fillEllipse (circle (polar (mark, 7.0f, pi * 0.25f), 2.2f));
    g.fillEllipse (circle (mark, 1.3f));

    g.setColour (Colours::caption);
    drawTextOnBaseline (g, "Quorvane", fonts.bold (17.0f, 0.02f), 37.0f, 24.5f, juce::Justification::left);

    // The product line, quiet, at the right: its name, a pink dot, what it does.
    const auto lineFont = fonts.bold (9.5f, 0.32f);
    juce::GlyphArrangement lineName;
    lineName.addLineOfText (lineFont, "BREVOLTA", 0.0f, 0.0f);
    // Measures the word in the same font so that the dot lands 7 units left of the right-justified
    // BREVOLTA ending at 735, and AIR DISTANCE ends 7 units further left; changing the font moves
    // all three together.
    const auto dotX = 735.0f - lineName.getBoundingBox (0, -1, false).getWidth() - 7.0f;

    g.setColour (Colours::captionDim);
    drawTextOnBaseline (g, "BREVOLTA", lineFont, 735.0f, 22.5f, juce::Justification::right);
    g.setColour (Colours::pink.withAlpha (0.8f));
    g.fillEllipse (circle ({dotX, 19.0f}, 1.3f));
    g.setColour (Colours::engraving);
    drawTextOnBaseline (g, "AIR DISTANCE", fonts.regular (9.5f, 0.18f), dotX - 7.0f, 22.5f,
                        juce::Justification::right);
}

//==============================================================================
void drawDisplay (juce::Graphics& g, const Fonts& fonts)
{
    const auto& area = Face::display;
    constexpr float corner = 6.0f;

    // The glass sits in a recess of the chassis: lit lip below, shadow above.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, area.getY(),
                                             juce::Colours::white.withAlpha (0.12f), 0.0f, area.getBottom(),
                                             false));
    // Drawn one unit outside the glass with a gradient from clear at the top to 12% white at the
    // bottom, so only the lower lip shows light.
    g.drawRoundedRectangle (area.expanded (1.0f), corner + 1.0f, 1.0f);

    juce::Path glass;
    glass.addRoundedRectangle (area, corner);
    g.setGradientFill (juce::ColourGradient (Colours::glass, 0.0f, area.getY(), Colours::glassBottom, 0.0f,
                                             area.getBottom(), false));
    g.fillPath (glass);

    {
        // Restores the clip at the end of the block, so the sheen and the top shadow stay inside
        // the rounded glass while the outline stroked afterwards is not clipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (glass);

        // A faint sheen across the upper left of the glass.
        juce::Path sheen;
        // A slanted quadrilateral, 430 units wide along the top and 250 along the bottom.
        sheen.startNewSubPath (area.getX(), area.getY());
        sheen.lineTo (area.getX() + 430.0f, area.getY());
        sheen.lineTo (area.getX() + 250.0f, area.getBottom());
        sheen.lineTo (area.getX(), area.getBottom());
        sheen.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.035f), area.getX(),
                                                 area.getY(), juce::Colours::white.withAlpha (0.0f),
                                                 area.getX() + 200.0f, area.getBottom(), false));
        g.fillPath (sheen);

        // A 7-unit band of shadow just under the glass's upper edge, fading from 80% black to
        // nothing.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.8f), 0.0f, area.getY(),
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f,
                                                 area.getY() + 7.0f, false));
        g.fillRect (area);
    }

    g.setColour (Colours::wellEdge);
    g.strokePath (glass, juce::PathStrokeType (0.8f));

    // The response plot's field: a touch lighter than the glass, with a thin frame.
    const auto& plot = Face::plot;
    g.setGradientFill (juce::ColourGradient (Colours::plot, 0.0f, plot.getY(), Colours::plot.darker (0.35f),
                                             0.0f, plot.getBottom(), false));
    g.fillRect (plot);
    g.setColour (Colours::plotEdge);
    // The frame lies one unit outside the plot's box, leaving the box itself covered only by the
    // gradient field.
    g.drawRect (plot.expanded (1.0f), 0.75f);

    // The meter's well, a shade darker than the glass around it.
    const auto meterWell = Face::meter.expanded (3.0f);
    // The well reaches 3 units past the meter's box on each side.
    g.setColour (juce::Colour (0xff050607));
    g.fillRoundedRectangle (meterWell, 2.5f);
    g.setColour (Colours::plotEdge);
    g.drawRoundedRectangle (meterWell, 2.5f, 0.75f);

    // The product's name, large, at the top left; the panel writes the plug-in
    // format's name on its baseline just to the right of it.
    auto nameFont = fonts.bold (30.0f, -0.01f);
    {
        juce::GlyphArrangement probe;
        probe.addLineOfText (nameFont, "Brevolta", 0.0f, 0.0f);
        // Rescales so the word is 107 units wide, on the basis that the width scales with the
        // height; e.g. a width measured at 120 gives a height of 30 × 107 / 120 = 26.75.
        nameFont = nameFont.withHeight (30.0f * 107.0f / probe.getBoundingBox (0, -1, false).getWidth());
    }
    // The gradient runs from white at y 70 to grey at y 91, across letters whose baseline is 90.5.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, 70.0f, juce::Colour (0xffc4c9d2),
                                             0.0f, 91.0f, false));
    drawTextOnBaseline (g, "Brevolta", nameFont, 16.0f, 90.5f, juce::Justification::left);

    g.setColour (Colours::pink);
    // A 12 × 2 pink bar whose right end sits 4 units short of where the caption starts at x 32.
    g.fillRoundedRectangle ({16.0f, 56.0f, 12.0f, 2.0f}, 1.0f);
    g.setColour (juce::Colour (0xff7a818b));
    drawTextOnBaseline (g, "AIR ABSORPTION", fonts.regular (7.5f, 0.2f), 32.0f, 59.0f,
                        juce::Justification::left);
}

//==============================================================================
void drawTicks (juce::Graphics& g, Point centre, float innerRadius, float outerRadius, float majorOuterRadius,
                int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Spreads the ticks evenly from -120° to +120°; with 25 ticks the step is 10°.
        const auto angle = -arcHalfAngle + 2.0f * arcHalfAngle * (float)i / (float)(count - 1);
        // Every (count - 1) / 4-th tick is major, so count must be at least 5; with 25 the majors
        // are ticks 0, 6, 12, 18 and 24, at -120°, -60°, 0°, 60° and 120°.
        const auto major = i % ((count - 1) / 4) == 0;
        juce::Path tick;
        tick.startNewSubPath (polar (centre, innerRadius, angle));
        tick.lineTo (polar (centre, major ? majorOuterRadius : outerRadius, angle));
        g.setColour (major ? Colours::captionDim : Colours::engraving);
        g.strokePath (tick, juce::PathStrokeType (major ? 1.3f : 0.9f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
}

void drawArc (juce::Graphics& g, Point centre, float radius, juce::Colour colour, juce::Colour hot,
              float width)
{
    juce::Path arc;
    // In JUCE's clockwise-from-up angles, -120° to +120° passes over the top and leaves the gap at
    // the bottom, matching the ticks.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -arcHalfAngle, arcHalfAngle, true);
    strokeGlowing (g, arc, colour, hot, width);
}

/** Spun-metal cap: concentric machining marks and two soft highlights
    opposite each other, as light falls on a turned surface. */
void drawSpunCap (juce::Graphics& g, Point centre, float radius, juce::uint32 seed)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3f46), centre.x, centre.y - radius,
                                             juce::Colour (0xff1c1e22), centre.x, centre.y + radius, false));
    g.fillEllipse (circle (centre, radius));

    Scatter scatter (seed);

    // Rings every half unit from 1.5 to just under radius - 0.5; for a cap of 51 that makes 98
    // rings, each randomly light or dark at 1% to 4% alpha.
    for (auto r = 1.5f; r < radius - 0.5f; r += 0.5f)
    {
        const auto light = scatter.next() < 0.5f;
        g.setColour (
            (light ? juce::Colours::white : juce::Colours::black).withAlpha (0.01f + scatter.next() * 0.03f));
        g.drawEllipse (circle (centre, r), 0.5f);
    }

    // Two highlights facing each other, at upper left (-45°) and lower right (135°).
    for (const auto direction : {-pi * 0.25f, pi * 0.75f})
        for (int i = 1; i <= 6; ++i)
        {
            // Six wedges with half-widths from 0.09 to 0.54 radians, each 1.8% white; they overlap
            // most at the centre line, where the six layers add up to about 10%.
            const auto half = 0.09f * (float)i;
            juce::Path wedge;
            wedge.addPieSegment (circle (centre, radius - 0.5f), direction - half, direction + half, 0.0f);
            g.setColour (juce::Colours::white.withAlpha (0.018f));
            g.fillPath (wedge);
        }

    // The cap's rim: lit along the top, in shadow along the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), centre.x,
                                             centre.y - radius, juce::Colours::black.withAlpha (0.35f),
                                             centre.x, centre.y + radius, false));
    g.drawEllipse (circle (centre, radius - 0.4f), 0.8f);
}

/** A knob body: the grip skirt on which the knob's turning ridges lie, and
    the spun cap on which its pointer travels. */
void drawKnobBody (juce::Graphics& g, Point centre, float radius, float capRadius, juce::uint32 seed)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5b6069), centre.x, centre.y - radius,
                                             juce::Colour (0xff25282d), centre.x, centre.y + radius, false));
    // The skirt shades from a lighter grey at the top to a dark one at the bottom; the top-lit
    // edge and the dark outline that follow give it a rim.
    g.fillEllipse (circle (centre, radius));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), centre.x,
                                             centre.y - radius, juce::Colours::white.withAlpha (0.0f),
                                             centre.x, centre.y, false));
    g.drawEllipse (circle (centre, radius - 0.4f), 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (circle (centre, radius), 0.5f);

    // The cap stands a little above the skirt and throws a thin shadow onto it.
    drawDiscShadow (g, centre, capRadius, 2.0f, 0.55f);
    drawSpunCap (g, centre, capRadius, seed);
}

void drawLargeDial (juce::Graphics& g, const Fonts& fonts)
{
    const auto centre = Face::largeDial;

    // 25 ticks from radius 82.5 to 85, the majors reaching 87.5, all outside the groove's outer
    // edge at 80.
    drawTicks (g, centre, 82.5f, 85.0f, 87.5f, 25);
    // The groove runs from 66, one unit beyond the knob's edge, to 80.
    drawAnnularGroove (g, centre, Face::largeKnobRadius + 1.0f, 80.0f);
    // The knob's shadow falls into the groove but not over the arc's light.
    drawDiscShadow (g, centre, Face::largeKnobRadius, 7.0f, 0.75f);
    drawArc (g, centre, Face::largeArcRadius, Colours::pink, Colours::pinkHot, 2.6f);
    drawKnobBody (g, centre, Face::largeKnobRadius, Face::largeCapRadius, 0xd157);

    // The caption's baseline is fixed at y 472 and its centre one unit right of the dial's.
    drawEngravedText (g, "DISTANCE", fonts.bold (11.0f, 0.24f), Colours::caption, centre.x + 1.0f, 472.0f,
                      juce::Justification::horizontallyCentred);
    drawRecess (g, Face::distanceBar, 3.5f);
}

void drawSmallDial (juce::Graphics& g, const Fonts& fonts, Point centre, const juce::String& caption,
                    const Rect& valueBar, juce::uint32 seed)
{
    drawAnnularGroove (g, centre, Face::smallKnobRadius + 0.6f, 30.0f);
    drawDiscShadow (g, centre, Face::smallKnobRadius, 4.0f, 0.75f);
    drawArc (g, centre, Face::smallArcRadius, Colours::blue, Colours::blueHot, 1.8f);
    drawKnobBody (g, centre, Face::smallKnobRadius, Face::smallCapRadius, seed);

    // The caption's baseline sits 5.5 units above the value bar's top, centred over the bar.
    drawEngravedText (g, caption, fonts.bold (8.5f, 0.16f), Colours::caption, valueBar.getCentreX(),
                      valueBar.getY() - 5.5f, juce::Justification::horizontallyCentred);
    drawRecess (g, valueBar, 3.0f);
}

void drawUnitsSwitch (juce::Graphics& g, const Fonts& fonts)
{
    const auto& track = Face::switchTrack;
    drawEngravedText (g, "MEASUREMENTS", fonts.bold (7.5f, 0.2f), Colours::captionDim, track.getCentreX(),
                      286.0f, juce::Justification::horizontallyCentred);
    // A corner radius of half the height (6 for a 12-unit track) rounds the ends fully.
    drawRecess (g, track, track.getHeight() * 0.5f);

    // The baseline sits 3.3 units below the track's centre line so that the 9.5-unit text looks
    // centred on it; Foot ends 4 units left of the track and Meter begins 4 units right of it.
    const auto baseline = track.getCentreY() + 3.3f;
    drawEngravedText (g, "Foot", fonts.regular (9.5f), Colours::caption, track.getX() - 4.0f, baseline,
                      juce::Justification::right);
    drawEngravedText (g, "Meter", fonts.regular (9.5f), Colours::caption, track.getRight() + 4.0f, baseline,
                      juce::Justification::left);
}

void drawVentGrille (juce::Graphics& g)
{
    // Eleven slots 3 units tall, 6.5 apart, covering y 357 to 425.
    for (int i = 0; i < 11; ++i)
    {
        const Rect slot{594.0f, 357.0f + 6.5f * (float)i, 112.0f, 3.0f};
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // The highlight, shifted 0.6 down, is painted before the dark slot, so only a thin lit
        // lower lip stays visible.
        g.fillRoundedRectangle (slot.translated (0.0f, 0.6f), 1.5f);
        g.setColour (juce::Colour (0xff060708));
        g.fillRoundedRectangle (slot, 1.5f);
    }
}

/** The fan behind a guard in the lower middle: bezel, blades, guard rings,
    hub. Dark and quiet, so that it fills the space without drawing the eye
    from the controls. */
void drawFan (juce::Graphics& g)
{
    const auto centre = Face::fan;
    const auto outer = Face::fanRadius;
    const auto inner = outer - 10.0f;

    drawDiscShadow (g, centre, outer, 6.0f, 0.55f);

    juce::Path bezel;
    bezel.addEllipse (circle (centre, outer));
    bezel.addEllipse (circle (centre, inner));
    // With even-odd winding the inner ellipse becomes a hole, leaving a ring 10 units wide between
    // radius 100 and 110.
    bezel.setUsingNonZeroWinding (false);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff393c42), centre.x, centre.y - outer,
                                             juce::Colour (0xff18191c), centre.x, centre.y + outer, false));
    g.fillPath (bezel);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (circle (centre, outer), 0.6f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.2f), centre.x,
                                             centre.y - outer, juce::Colours::white.withAlpha (0.0f),
                                             centre.x, centre.y, false));
    g.drawEllipse (circle (centre, outer - 0.5f), 0.6f);

    // Radial, so the interior brightens from nearly black at the hub to slightly lighter at the
    // bezel's inner edge.
    juce::ColourGradient depth (juce::Colour (0xff040506), centre, juce::Colour (0xff0f1114),
                                centre.translated (inner, 0.0f), true);
    g.setGradientFill (depth);
    g.fillEllipse (circle (centre, inner));

    // Blades, each sweeping forward from the hub to the rim.
    constexpr int bladeCount = 9;

    for (int i = 0; i < bladeCount; ++i)
    {
        // Blades start 40° apart.
        const auto a = 2.0f * pi * (float)i / (float)bladeCount;
        const auto deg = pi / 180.0f;
        juce::Path blade;
        // Each outline leaves the hub circle (radius 25) at a, curves out to the rim (96) at a +
        // 30°, follows the rim to a + 48°, then curves back to the hub at a + 27°.
        blade.startNewSubPath (polar (centre, 25.0f, a));
        blade.quadraticTo (polar (centre, 64.0f, a + 8.0f * deg), polar (centre, 96.0f, a + 30.0f * deg));
        // The arc continues the current subpath, so the blade stays one closed outline.
        blade.addCentredArc (centre.x, centre.y, 96.0f, 96.0f, 0.0f, a + 30.0f * deg, a + 48.0f * deg);
        blade.quadraticTo (polar (centre, 62.0f, a + 36.0f * deg), polar (centre, 25.0f, a + 27.0f * deg));
        blade.closeSubPath();

        // The gradient runs from a point mid-root to mid-tip, so each blade lightens toward its
        // tip.
        const auto root = polar (centre, 25.0f, a + 13.0f * deg);
        const auto tip = polar (centre, 96.0f, a + 39.0f * deg);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xff15171a), root, juce::Colour (0xff23262b), tip, false));
        g.fillPath (blade);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.strokePath (blade, juce::PathStrokeType (0.5f));
    }

    // The guard: rings and four struts.
    for (auto r = 34.0f; r < inner; r += 11.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (circle (centre.translated (0.0f, 0.8f), r), 1.6f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff383b41), centre.x, centre.y - r,
                                                 juce::Colour (0xff1b1d20), centre.x, centre.y + r, false));
        g.drawEllipse (circle (centre, r), 1.3f);
    }

    for (int i = 0; i < 4; ++i)
    {
        // Struts at 45°, 135°, 225° and 315°, from the hub's edge at 22 to the bezel.
        const auto a = pi * 0.25f + pi * 0.5f * (float)i;
        juce::Path strut;
        strut.startNewSubPath (polar (centre, 22.0f, a));
        strut.lineTo (polar (centre, inner, a));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The same strut, shifted 0.8 down and drawn wider in black, serves as its shadow.
        g.strokePath (strut, juce::PathStrokeType (2.4f), juce::AffineTransform::translation (0.0f, 0.8f));
        g.setColour (juce::Colour (0xff2b2e33));
        g.strokePath (strut, juce::PathStrokeType (1.8f));
    }

    // The hub carries the maker's orbit mark, engraved.
    drawDiscShadow (g, centre, 22.0f, 4.0f, 0.7f);
    drawSpunCap (g, centre, 22.0f, 0xfa17);
    // Repeats the header's mark on the hub, at radius 7.5: a shadowed ring, a dark disc breaking
    // it at 45°, and a pink dot in the break.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (circle (centre.translated (0.0f, 0.4f), 7.5f), 1.5f);
    g.setColour (juce::Colour (0xff6b7079));
    g.drawEllipse (circle (centre, 7.5f), 1.3f);
    g.setColour (juce::Colour (0xff1e2024));
    g.fillEllipse (circle (polar (centre, 7.5f, pi * 0.25f), 3.0f));
    g.setColour (Colours::pink.withAlpha (0.75f));
    g.fillEllipse (circle (polar (centre, 7.5f, pi * 0.25f), 1.9f));

    for (int i = 0; i < 8; ++i)
    {
        // Eight screws at 22.5° plus multiples of 45°, on radius 105, midway across the bezel;
        // each gets a different last argument.
        const auto a = pi / 8.0f + pi * 0.25f * (float)i;
        drawScrew (g, polar (centre, outer - 5.0f, a), 2.6f, 0.7f + 1.3f * (float)i);
    }
}

void drawCornerScrews (juce::Graphics& g)
{
    // Two screws near each side edge, at the same heights left and right, each with its own last
    // argument.
    drawScrew (g, {15.0f, 290.0f}, 3.6f, 0.4f);
    drawScrew (g, {15.0f, 505.0f}, 3.6f, 1.9f);
    drawScrew (g, {735.0f, 290.0f}, 3.6f, 2.6f);
    drawScrew (g, {735.0f, 505.0f}, 3.6f, 1.1f);
}
} // namespace

juce::Image draw (const Fonts& fonts)
{
    // Cleared to transparent first; the chassis fill then covers every pixel, so the result is
    // opaque.
    juce::Image image (juce::Image::ARGB, EditorLayout::backgroundWidth, EditorLayout::backgroundHeight,
                       true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // After this one scale every painter works in editor units, and the image is filled at its
    // larger pixel size.
    g.addTransform (juce::AffineTransform::scale ((float)EditorLayout::backgroundScale));

    // The order is the stacking order: later painters cover earlier ones, so the chassis must come
    // first and the knob bodies come after their grooves.
    drawChassis (g);
    drawHeader (g, fonts);
    drawDisplay (g, fonts);
    drawCornerScrews (g);
    drawFan (g);
    drawVentGrille (g);
    drawLargeDial (g, fonts);
    drawUnitsSwitch (g, fonts);
    // Each small dial has its own seed, so their caps' machining marks differ.
    drawSmallDial (g, fonts, Face::attenuationDial, "DISTANCE ATT", Face::attenuationBar, 0xa77e);
    drawSmallDial (g, fonts, Face::gainDial, "GAIN", Face::gainBar, 0x6a19);

    return image;
}
} // namespace brevolta::ArtworkBackground
