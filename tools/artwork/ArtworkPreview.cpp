// The preview puts the drawn images together the way the editor's controls
// draw them, through the controls' own transforms and at the editor's layout,
// so that a look at one picture shows whether pointers ride their arcs, the
// thumb sits in its track and the panel's texts read well on the glass. The
// panel, plot, meter and labels are imitated from their drawing rules; they
// are not the real components.

#include "Artwork.h"

#include "EditorLayout.h"
#include "EngineConstants.h"
#include "ParameterModel.h"
#include "ParameterRanges.h"
#include "PlotView.h"
#include "QvKnob.h"
#include "QvSwitch.h"

#include <cmath>
#include <utility>

using namespace brevolta;

namespace brevolta::Artwork
{
namespace
{
/** The knob's angle for a value in 0 to 1: ±118.8° about straight up. */
double knobAngle (double value)
{
    // Uses the knob control's own mapping in its clamp mode, so the preview and the editor turn a
    // value into the same angle.
    return QvKnob::angleFor (value, QvKnob::RangeMode::clamp);
}

// Layout boxes hold integer positions; as floats they add to the knobs' float offsets and feed
// translations directly.
juce::Point<float> topLeftOf (const EditorLayout::Box& box)
{
    return box.getPosition().toFloat();
}

// Each part gets the knob's own local transform and is then moved to the box's corner; followedBy
// applies the placement after the rotation, so the turn happens about the knob's own origin. The
// texture is drawn first and the pointer lies on top of it.
void drawKnob (juce::Graphics& g, const juce::Image& texture, const juce::Image& pointer,
               const EditorLayout::Box& bounds, double value, bool large)
{
    const auto angle = knobAngle (value);
    const auto place = juce::AffineTransform::translation (topLeftOf (bounds));

    g.drawImageTransformed (
        texture, QvKnob::textureTransform (QvKnob::textureTurn (angle, large), large).followedBy (place));
    g.drawImageTransformed (pointer, QvKnob::pointerTransform ((float)angle, large).followedBy (place));
}

// The switch draws its images at the origin, so the saved state confines the translation to the
// switch, while the preview's scale stays in force under it.
void drawSwitch (juce::Graphics& g, const std::vector<NamedImage>& images, bool metric)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (topLeftOf (EditorLayout::unitsSwitch)));
    QvSwitch::drawImages (g, find (images, "SwitchBase.png"), find (images, "SwitchTop.png"), metric);
}

/** Roughly the air's absorption over the distance, to give the plot a curve
    of the right kind, at as many points as the editor hands the plot. */
std::vector<double> sampleCurve (double distanceMetres)
{
    std::vector<double> points (PlotView::maxPoints);

    for (size_t i = 0; i < points.size(); ++i)
    {
        // t = i / maxPoints runs from 0 towards 1, so 2 · 10^(1 + 3t) starts at 20 Hz and climbs
        // towards 20 kHz without reaching it, because the divisor is maxPoints rather than
        // maxPoints − 1.
        const auto frequency = 2.0 * std::pow (10.0, 1.0 + 3.0 * (double)i / (double)PlotView::maxPoints);
        // The loss grows linearly with distance: a flat 0.0012 per metre plus a term rising as
        // frequency^1.7. At 19 kHz and 10 m: −10 × (0.0012 + 0.3) ≈ −3.0 dB.
        points[i] = -distanceMetres * (0.0012 + 0.3 * std::pow (frequency / 19000.0, 1.7));
    }

    return points;
}

void drawPlot (juce::Graphics& g, double distanceMetres)
{
    // The box is converted with inEditor before use, so the clip and the translation below share
    // one coordinate space.
    const auto bounds = EditorLayout::inEditor (EditorLayout::displayPlot);
    juce::Graphics::ScopedSaveState state (g);
    // The clip keeps grid lines and any part of the curve that falls past the bottom inside the
    // plot's box.
    g.reduceClipRegion (bounds.toRectangle());
    g.addTransform (juce::AffineTransform::translation (topLeftOf (bounds)));
    // A 10-pixel margin on each side leaves drawn = width − 20 pixels for the frequency axis.
    const int width = bounds.width, height = bounds.height, drawn = width - 20;

    const auto xOf = [drawn] (double f) { return PlotView::frequencyToX (f, drawn) + 10; };
    // Offsets the plot's own dB mapping by 3 pixels and flips its sign.
    const auto yOf = [height] (double dB) { return 3 - PlotView::dbToPixels (dB, height); };

    g.setColour (juce::Colour (0xff444444));
    // Minor lines at 20–90, 100–900 and 1000–9000 Hz; the first decade starts at k = 2, so nothing
    // is drawn below 20 Hz, and none are drawn above 9 kHz.
    for (double decade = 10.0; decade <= 1000.0; decade *= 10.0)
        for (int k = decade == 10.0 ? 2 : 1; k <= 9; ++k)
            g.fillRect (xOf (k * decade), 0, 1, height);

    g.setColour (juce::Colour (0xffb2b2b2));
    // The brighter major lines come after the minor ones and cover them where both fall, at 100
    // and 1000 Hz.
    for (const auto f : {20.0, 100.0, 1000.0, 10000.0, 20000.0})
        g.fillRect (xOf (f), 0, 1, height);

    g.setColour (juce::Colour (0x7fffffff));
    // Seven lines, from 0 to −36 dB in steps of 6, starting 10 pixels in and width − 14 pixels
    // long.
    for (int k = 0; k <= 36; k += 6)
        g.fillRect (10, yOf (-k), width - 14, 1);

    const auto points = sampleCurve (distanceMetres);
    juce::Path curve;

    for (size_t j = 0; j < points.size(); ++j)
    {
        // The product is formed before the integer division, so only the final quotient is
        // truncated; point 0 sits at x = 10 and the last point at drawn + 10.
        const juce::Point<float> p ((float)((int)j * drawn / (PlotView::maxPoints - 1) + 10),
                                    (float)yOf (points[j]));

        // The first point opens the path, and every later point joins it with a straight segment.
        if (j == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (juce::Colour (0xffff8fe9));
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}

void drawMeter (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (topLeftOf (EditorLayout::levelMeter)));
    // Each row is 3 pixels high, so 40 rows span 120 pixels; the two fixed levels stand in for a
    // signal.
    const int channels = 2, column = 24, total = 48, rows = 40;
    const int levels[] = {20, 17};

    g.setColour (juce::Colour (0xff8dc75d));
    // The green body starts below the 2-pixel red strip and the dark band under it, and runs 119
    // pixels down.
    g.fillRect (0.0f, 6.0f, (float)total, (float)(3 * rows - 1));
    g.setColour (juce::Colour (0xffce5f52));
    g.fillRect (0.0f, 0.0f, (float)total, 2.0f);
    g.setColour (juce::Colour (0xff303030));
    // A dark cover from the top down to 3 × (rows − level + 2) pixels: 66 for level 20 and 75 for
    // level 17, leaving the green below it as the lit part.
    for (int i = 0; i < channels; ++i)
        g.fillRect (i * column, 0, column, 3 * (rows - levels[i] + 2));
    // The darkest strips go last and cut every bar into rows and channels: a band under the red
    // strip, a gap at each column's right edge and a line every 3 pixels.
    g.setColour (juce::Colour (0xff191919));
    g.fillRect (0.0f, 2.0f, (float)total, 4.0f);
    for (int j = 1; j <= channels; ++j)
        g.fillRect (j * column - 2, 0, 2, 126);
    for (int j = 1; j < rows; ++j)
        g.fillRect (0, 3 * j + 5, total, 1);
}

void drawPanelTexts (juce::Graphics& g, const PreviewSettings& settings, double distanceMetres)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (topLeftOf (EditorLayout::display)));

    const auto text = [&g] (const juce::String& s, float height, juce::uint32 colour,
                            juce::Rectangle<float> box, juce::Justification justification)
    {
        g.setFont (height);
        g.setColour (juce::Colour (colour));
        g.drawText (s, box, justification, true);
    };
    const auto baseline = [&g] (const juce::String& s, juce::uint32 colour, int x, int y)
    {
        g.setFont (11.0f);
        g.setColour (juce::Colour (colour));
        g.drawSingleLineText (s, x, y);
    };

    // Shown as typed in the chosen unit: metres as they are, or converted to feet.
    const auto shown = settings.metric ? distanceMetres : distanceMetres * ParameterModel::feetPerMetre;
    // The attenuation setting of 0 to 1 maps to 0 to 18 dB.
    const auto attenuation = 18.0 * settings.distanceAttenuation;
    // The floor keeps log10 finite at gain 0, which reads −180 dB; gain 0.1 reads 0 dB and gain 1
    // reads +20 dB.
    const auto gainDb = 20.0 * std::log10 (juce::jmax (1.0e-9, 10.0 * settings.gain));
    const auto exponent = -attenuation / EngineConstants::decibelsPerDoubling;
    // Beyond 1 m the level falls by exponent × 20 · log10(distance) on top of the gain; at 1 m or
    // less it is the gain alone, so log10 never sees zero or a negative distance.
    const auto output =
        distanceMetres > 1.0 ? exponent * 20.0 * std::log10 (distanceMetres) + gainDb : gainDb;

    // Metres get one decimal, feet are whole numbers.
    text (juce::String (shown, settings.metric ? 1 : 0), 40.0f, 0xffffffff, {275, 40, 155, 20},
          juce::Justification::bottomRight);
    text ("Distance", 15.0f, 0xff787878, {435, 22, 130, 20}, juce::Justification::bottomLeft);
    text (settings.metric ? "meters" : "feet", 15.0f, 0xffebebeb, {435, 37, 130, 20},
          juce::Justification::bottomLeft);
    text (juce::String (output, 1), 30.0f, 0xffffffff, {425, 39, 150, 20}, juce::Justification::bottomRight);
    text ("Output", 15.0f, 0xff787878, {580, 22, 130, 20}, juce::Justification::bottomLeft);
    text ("dB", 15.0f, 0xffebebeb, {580, 37, 130, 20}, juce::Justification::bottomLeft);

    const char* dbLabels[] = {"0 dB", "-6 dB", "-12 dB", "-18 dB", "-24 dB"};
    // The dB labels step 28 pixels down the plot's right side, one for each of the five strings.
    for (int k = 0; k < 5; ++k)
        text (dbLabels[k], 11.0f, 0xff999999, {610.0f, 68.0f + 28.0f * (float)k, 40.0f, 10.0f},
              juce::Justification::centred);

    const char* frequencyLabels[] = {"20", "100", "1K", "10K", "20K"};
    const float frequencyX[] = {11, 142, 333, 522, 582};
    for (int k = 0; k < 5; ++k)
        text (frequencyLabels[k], 11.0f, 0xff999999, {frequencyX[k], 215.0f, 40.0f, 10.0f},
              juce::Justification::centred);

    baseline ("Dist Att", 0xff787878, 668, 169);
    baseline ("Gain", 0xff787878, 668, 195);
    baseline (juce::String (attenuation, 1) + " dB", 0xffebebeb, 668, 180);
    baseline (juce::String (gainDb, 1) + " dB", 0xffebebeb, 668, 206);

    // Fixed header texts at fixed positions within the display.
    text ("Update available at quorvane.example", 11.0f, 0xffffffff, {300, 1, 350, 20},
          juce::Justification::centredTop);
    text ("v1.0.2", 12.0f, 0xff999999, {263, 6, 65, 20}, juce::Justification::horizontallyCentred);
    text ("VST3", 12.0f, 0xff999999, {122, 33, 70, 20}, juce::Justification::bottomLeft);
}

// Drawn in editor coordinates, with no translation, using the same gain formula as the panel
// texts.
void drawLabels (juce::Graphics& g, const PreviewSettings& settings, double distanceMetres)
{
    g.setFont (13.0f);
    g.setColour (juce::Colours::white);
    const auto gainDb = 20.0 * std::log10 (juce::jmax (1.0e-9, 10.0 * settings.gain));
    const auto distanceText = settings.metric
                                  ? juce::String (distanceMetres, 1) + " m"
                                  : juce::String (distanceMetres * ParameterModel::feetPerMetre, 0) + " ft";

    g.drawText (distanceText, EditorLayout::distanceLabel.toFloat(), juce::Justification::centred, true);
    g.drawText (juce::String (18.0 * settings.distanceAttenuation, 1) + " dB",
                EditorLayout::distanceAttLabel.toFloat(), juce::Justification::centred, true);
    g.drawText (juce::String (gainDb, 1) + " dB", EditorLayout::gainLabel.toFloat(),
                juce::Justification::centred, true);
}
} // namespace

juce::Point<float> largePointerCentre (double value)
{
    const auto angle = knobAngle (value);
    const auto centre = topLeftOf (EditorLayout::distanceKnob) + QvKnob::largePointerOrbitCentre;
    const auto radius = QvKnob::largePointerOrbitRadius;
    // The angle runs clockwise from straight up: sin gives the x offset and −cos the y offset
    // because y grows downwards. At angle 0 the centre lies one radius directly above the orbit's
    // centre.
    return {centre.x + radius * (float)std::sin (angle), centre.y - radius * (float)std::cos (angle)};
}

// Takes the knob's corner as an argument because both small knobs share one orbit, given relative
// to that corner.
juce::Point<float> smallPointerCentre (juce::Point<float> knobTopLeft, double value)
{
    const auto angle = knobAngle (value);
    const auto centre = QvKnob::smallPointerOrbitCentre;
    const auto radius = QvKnob::smallPointerOrbitRadius;
    return knobTopLeft + juce::Point<float> (centre.x + radius * (float)std::sin (angle),
                                             centre.y - radius * (float)std::cos (angle));
}

// Layers are drawn back to front, so the order matters: background, panel texts, plot, meter, help
// button, large knob, labels, switch, then the small knobs.
juce::Image drawPreview (const std::vector<NamedImage>& images, const PreviewSettings& settings, int scale)
{
    using EditorLayout::width, EditorLayout::height;
    // The image is cleared to transparent when created and then filled black below.
    juce::Image preview (juce::Image::ARGB, width * scale, height * scale, true);
    juce::Graphics g (preview);
    // Drawing happens in layout units, and this one scale maps them to the image's pixels.
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    g.fillAll (juce::Colours::black);

    // The knob's value is spread evenly over the range: near enough to show
    // the texts at their widths.
    const auto distanceMetres = ParameterRanges::distanceMaximumMetres * settings.distance;

    // The background's full source size is drawn into the editor's width and height, so it is
    // stretched if the two differ.
    g.drawImage (find (images, "ZRB_background.png"), 0, 0, width, height, 0, 0,
                 EditorLayout::backgroundWidth, EditorLayout::backgroundHeight);
    drawPanelTexts (g, settings, distanceMetres);
    drawPlot (g, distanceMetres);
    drawMeter (g);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The lit and dim faces differ in image and in opacity; the saved state puts the opacity
        // back afterwards.
        const auto face = find (images, settings.helpLit ? "ZRD_HelpOn.png" : "ZRD_HelpOff.png");
        g.setOpacity (settings.helpLit ? 1.0f : 0.7f);
        g.drawImage (face, EditorLayout::inEditor (EditorLayout::displayHelpButton).toFloat(),
                     juce::RectanglePlacement::centred);
    }

    drawKnob (g, find (images, "KnobTop.png"), find (images, "ZRB_DistanceMark.png"),
              EditorLayout::distanceKnob, settings.distance, true);
    drawLabels (g, settings, distanceMetres);
    drawSwitch (g, images, settings.metric);

    // Both small knobs use the same two images and differ only in their box and value.
    for (const auto& [bounds, value] :
         {std::pair (EditorLayout::distanceAttKnob, settings.distanceAttenuation),
          std::pair (EditorLayout::gainKnob, settings.gain)})
        drawKnob (g, find (images, "KnobSmallWheel.png"), find (images, "KnobSmallMarker.png"), bounds, value,
                  false);
    return preview;
}
} // namespace brevolta::Artwork
