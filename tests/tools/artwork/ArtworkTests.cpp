// The embedded images are what tools/artwork draws, and the background puts
// its dials, arcs, value bars and switch track exactly where the controls draw
// over it. Positions are the editor's (the background is drawn at half size);
// they come from the controls' layout, not from the artwork's code.

#include "Artwork.h"
#include "ArtworkStyle.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace brevolta;

namespace
{
// Radians per degree, used by every angle conversion below.
constexpr double degrees = 3.14159265358979323846 / 180.0;

bool isPink (juce::Colour c)
{
    // Strong red, fairly strong blue, and green at least 40 below red. For example, (224, 128,
    // 192) passes: 224 ≥ 192, 192 ≥ 160, and 128 + 40 = 168 ≤ 224.
    return c.getRed() >= 0xc0 && c.getBlue() >= 0xa0 && c.getGreen() + 40 <= c.getRed();
}

bool isBlue (juce::Colour c)
{
    // Strong blue, with red at least 40 below it; green is not tested.
    return c.getBlue() >= 0xc0 && c.getRed() + 40 <= c.getBlue();
}

/** WCAG's relative luminance, from sRGB. */
double relativeLuminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto v = channel / 255.0;
        // The sRGB curve is linear below 0.04045 and a power of 2.4 above it. Grey 0x78 gives
        // 120/255 = 0.471, then 0.4982^2.4 ≈ 0.188 for each channel, and because the weights sum
        // to 1 its luminance is 0.188.
        return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double brightness (juce::Colour c)
{
    // The same weights as luminance, applied to the raw 0–255 channels without linearising, so
    // grey 120 gives 120 and white gives 255.
    return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
}

/** The picture's pixel at an editor position (the picture is at twice the editor's size). */
juce::Colour at (const juce::Image& picture, double x, double y)
{
    // Flooring maps editor 10.7 to picture pixel 21, and editor 10.5 to 21 as well, so half-unit
    // steps in the editor land on separate pixels.
    return picture.getPixelAt ((int)std::floor (x * 2.0), (int)std::floor (y * 2.0));
}

juce::Point<double> onCircle (juce::Point<double> centre, double radius, double angleFromUpDegrees)
{
    // The angle turns clockwise on screen from straight up, with y growing downward: 0° is (cx, cy
    // − r) and 90° is (cx + r, cy).
    return {centre.x + radius * std::sin (angleFromUpDegrees * degrees),
            centre.y - radius * std::cos (angleFromUpDegrees * degrees)};
}

/** How many separate marks a circle of this radius around the image's
    centre crosses. */
int countMarksAround (const juce::Image& image, double radius)
{
    // The same centre is used for x and y, so the image is treated as square.
    const auto centre = image.getWidth() / 2.0;
    int marks = 0;
    bool inMark = false, startsInMark = false;

    // 3600 samples, 0.1° apart, make one full turn; a pixel with alpha above 8 counts as marked.
    for (int step = 0; step < 3600; ++step)
    {
        const auto angle = step * 0.1 * degrees;
        const auto alpha = image
                               .getPixelAt ((int)(centre + radius * std::sin (angle)),
                                            (int)(centre - radius * std::cos (angle)))
                               .getAlpha();
        const auto marked = alpha > 8;

        // The first sample only records whether the circle starts inside a mark, and later samples
        // count each step from clear into marked.
        if (step == 0)
            startsInMark = marked;
        else if (marked && !inMark)
            ++marks;

        inMark = marked;
    }

    // A mark that covers 0° but ends before the turn does has no counted rising edge, so it is
    // added here. For example, with marks at 0–5° and 180–185°, the edge at 180° counts 1, and the
    // wrap adds 1 for a total of 2. If the last sample is also marked, that mark's rising edge
    // near the end was already counted.
    return marks + (startsInMark && !inMark ? 1 : 0);
}

class ArtworkTest : public ::testing::Test
{
protected:
    // The images are drawn once per suite and shared by every test; the raw pointer is freed in
    // TearDownTestSuite.
    static void SetUpTestSuite() { images = new std::vector<Artwork::NamedImage> (Artwork::drawAll()); }

    static void TearDownTestSuite()
    {
        delete images;
        images = nullptr;
    }

    static juce::Image image (const char* fileName) { return Artwork::find (*images, fileName); }

    static std::vector<Artwork::NamedImage>* images;
};

std::vector<Artwork::NamedImage>* ArtworkTest::images = nullptr;
} // namespace

TEST_F (ArtworkTest, DrawingTheImagesAgainGivesTheEmbeddedFilesByteForByte)
{
    // drawAll's list must match the embedded resource list in length and, below, index by index in
    // file name.
    ASSERT_EQ (images->size(), (size_t)BinaryData::namedResourceListSize);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);
        SCOPED_TRACE (fileName);
        ASSERT_EQ ((*images)[(size_t)i].fileName, fileName);

        int size = 0;
        const auto* embedded = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (embedded, nullptr);

        // The encoded PNG bytes are compared, not the pixels, so any difference in encoding fails
        // the test as well.
        const auto png = Artwork::encodePng ((*images)[(size_t)i].image);
        EXPECT_TRUE (png.matches (embedded, (size_t)size))
            << "resources/ is out of date: run brevolta-artwork and commit the images";
    }
}

TEST_F (ArtworkTest, TheKnobTexturesAreFaintRidgesOnAClearGround)
{
    const struct
    {
        const char* fileName;
        double innerRadius, outerRadius;
        int ridges;
    } textures[] = {
        {"KnobTop.png", 115.0, 125.0, 54},
        {"KnobSmallWheel.png", 38.0, 48.0, 19},
    };

    for (const auto& texture : textures)
    {
        SCOPED_TRACE (texture.fileName);
        const auto picture = image (texture.fileName);
        const auto centre = picture.getWidth() / 2.0;
        int strongest = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto alpha = picture.getPixelAt (x, y).getAlpha();
                // The + 0.5 measures from the centre of each pixel.
                const auto radius = std::hypot (x + 0.5 - centre, y + 0.5 - centre);
                strongest = std::max (strongest, (int)alpha);

                // Alpha must be exactly zero beyond a 2-pixel margin on each side of the ring
                // between the two radii.
                if (radius < texture.innerRadius - 2.0 || radius > texture.outerRadius + 2.0)
                {
                    ASSERT_EQ (alpha, 0) << "at " << x << ", " << y;
                }
            }

        // Together these keep the strongest alpha between 41 and 64 out of 255.
        EXPECT_LE (strongest, 64);
        EXPECT_GT (strongest, 40);
        // Ridges are counted at the middle of the ring, for example radius (115 + 125) / 2 = 120
        // for KnobTop.
        EXPECT_EQ (countMarksAround (picture, (texture.innerRadius + texture.outerRadius) / 2.0),
                   texture.ridges);
    }
}

TEST_F (ArtworkTest, TheSmallPartsShowWhatTheControlsExpect)
{
    const auto switchBase = image ("SwitchBase.png");
    // Every pixel of the switch base must be fully transparent.
    for (int y = 0; y < switchBase.getHeight(); ++y)
        for (int x = 0; x < switchBase.getWidth(); ++x)
            ASSERT_EQ (switchBase.getPixelAt (x, y).getAlpha(), 0);

    // The thumb: a grey disc about 67 pixels across, clear around it.
    const auto thumb = image ("SwitchTop.png");
    const auto middle = thumb.getPixelAt (70, 73);
    EXPECT_EQ (middle.getAlpha(), 255);
    EXPECT_LT (middle.getSaturation(), 0.1f);
    EXPECT_EQ (thumb.getPixelAt (70, 3).getAlpha(), 0);
    EXPECT_EQ (thumb.getPixelAt (3, 73).getAlpha(), 0);
    int across = 0;
    // Counts the pixels along row 73 that are more than half opaque, which gives the disc's width.
    for (int x = 0; x < thumb.getWidth(); ++x)
        across += thumb.getPixelAt (x, 73).getAlpha() > 127 ? 1 : 0;
    EXPECT_NEAR (across, 67, 2);

    EXPECT_TRUE (isPink (image ("ZRB_DistanceMark.png").getPixelAt (32, 32)));
    EXPECT_EQ (image ("ZRB_DistanceMark.png").getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_TRUE (isBlue (image ("KnobSmallMarker.png").getPixelAt (11, 11)));
    const auto red = image ("KnobSmallMarkerRed.png").getPixelAt (11, 11);
    EXPECT_GT (red.getRed(), 200);
    EXPECT_LT (red.getGreen(), 160);

    // Help at rest is an outline, clear inside; lit, a light plate.
    const auto helpOff = image ("ZRD_HelpOff.png");
    const auto helpOn = image ("ZRD_HelpOn.png");
    EXPECT_GT (brightness (helpOff.getPixelAt (35, 1)), 200.0);
    EXPECT_EQ (helpOff.getPixelAt (35, 1).getAlpha(), 255);
    EXPECT_EQ (helpOff.getPixelAt (7, 19).getAlpha(), 0);
    EXPECT_EQ (helpOn.getPixelAt (7, 19).getAlpha(), 255);
    EXPECT_GT (brightness (helpOn.getPixelAt (7, 19)), 200.0);

    // 36 separate marks on a circle of radius 180, and a clear pixel near the middle.
    EXPECT_EQ (countMarksAround (image ("ZRB_DistanceMarks.png"), 180.0), 36);
    EXPECT_EQ (image ("ZRB_DistanceMarks.png").getPixelAt (189, 189).getAlpha(), 0);
}

TEST_F (ArtworkTest, TheBackgroundIsOpaqueEverywhere)
{
    const auto background = image ("ZRB_background.png");

    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            ASSERT_EQ (background.getPixelAt (x, y).getAlpha(), 255) << "at " << x << ", " << y;
}

TEST_F (ArtworkTest, EachArcRunsOneHundredAndTwentyDegreesEitherSideOfUpAroundItsKnob)
{
    const auto background = image ("ZRB_background.png");
    const struct
    {
        const char* dial;
        juce::Point<double> centre;
        double radius;
        bool (*isArcColour) (juce::Colour);
    } dials[] = {
        {"distance", {164.0, 378.0}, 73.0, isPink},
        {"distance attenuation", {615.0, 315.0}, 27.0, isBlue},
        {"gain", {615.0, 468.0}, 27.0, isBlue},
    };

    for (const auto& dial : dials)
    {
        SCOPED_TRACE (dial.dial);

        // The pointers reach ±118.8°.
        for (const auto angle : {-118.8, -90.0, -45.0, 0.0, 45.0, 90.0, 118.8})
        {
            const auto p = onCircle (dial.centre, dial.radius, angle);
            EXPECT_TRUE (dial.isArcColour (at (background, p.x, p.y))) << "on the arc at " << angle << "°";
        }

        // 132° and 180° lie past the arc's ends at ±118.8°.
        for (const auto angle : {-132.0, 132.0, 180.0})
        {
            const auto p = onCircle (dial.centre, dial.radius, angle);
            EXPECT_FALSE (dial.isArcColour (at (background, p.x, p.y))) << "past the arc at " << angle << "°";
        }

        // Straight up, 5 units inside and outside the radius, the colour must already be gone, so
        // the arc is less than 10 units wide.
        for (const auto radius : {dial.radius - 5.0, dial.radius + 5.0})
        {
            const auto p = onCircle (dial.centre, radius, 0.0);
            EXPECT_FALSE (dial.isArcColour (at (background, p.x, p.y))) << "off the arc at radius " << radius;
        }

        // The knob's face under the texture is dark.
        EXPECT_LT (brightness (at (background, dial.centre.x, dial.centre.y)), 90.0);
    }
}

TEST_F (ArtworkTest, TheSwitchTrackHoldsBothThumbPositions)
{
    const auto background = image ("ZRB_background.png");

    // Thumb centres for feet and metres, and the track between them.
    for (const auto x : {269.0, 279.0, 289.0})
    {
        SCOPED_TRACE (x);
        // y 296 is the middle of the track; 10 units lower, the panel must be at least 15 brighter
        // than the track.
        const auto track = brightness (at (background, x, 296.0));
        EXPECT_LT (track, 25.0);
        EXPECT_GT (brightness (at (background, x, 306.0)), track + 15.0);

        // Round the thumb (9.5 across), the track is still there.
        EXPECT_LT (brightness (at (background, x, 291.5)), 25.0);
        EXPECT_LT (brightness (at (background, x, 300.5)), 25.0);
    }

    // 5 units beyond each end position the track is still dark.
    EXPECT_LT (brightness (at (background, 264.0, 296.0)), 25.0);
    EXPECT_LT (brightness (at (background, 294.0, 296.0)), 25.0);
}

TEST_F (ArtworkTest, AValueBarLiesUnderEachLabel)
{
    const auto background = image ("ZRB_background.png");
    const juce::Rectangle<double> labels[] = {{90, 478, 150, 15}, {644, 310, 67, 15}, {644, 463, 67, 15}};

    for (const auto& label : labels)
    {
        SCOPED_TRACE (label.toString());
        // For the first label this samples 92.5, 480.5 to 237.5, 490.5, which stays clear of the
        // label's edges.
        const auto inside = label.reduced (2.5, 2.5);

        for (const auto& p : {inside.getTopLeft(), inside.getTopRight(), inside.getBottomLeft(),
                              inside.getBottomRight(), inside.getCentre()})
            EXPECT_LT (brightness (at (background, p.x, p.y)), 25.0) << p.toString();

        // 4 units below the label, the panel must be more than 12 brighter than the bar's middle.
        EXPECT_GT (brightness (at (background, label.getCentreX(), label.getBottom() + 4.0)),
                   brightness (at (background, inside.getCentreX(), inside.getCentreY())) + 12.0);
    }
}

TEST_F (ArtworkTest, ThePanelsGreyTextsReadWellOnTheGlass)
{
    const auto background = image ("ZRB_background.png");

    // Where the panel writes its dimmest texts (0xff787878): the readouts'
    // words, the dB and frequency scales, the attenuation and gain lines.
    const juce::Rectangle<double> textAreas[] = {{440, 62, 120, 35}, {585, 62, 80, 35},  {618, 108, 36, 122},
                                                 {16, 255, 600, 10}, {673, 198, 50, 50}, {280, 80, 155, 20},
                                                 {430, 79, 150, 20}};

    // Steps of 0.5 in editor units visit every picture pixel, because the picture is at twice the
    // size.
    double brightest = 0.0;

    for (const auto& area : textAreas)
        for (auto y = area.getY(); y < area.getBottom(); y += 0.5)
            for (auto x = area.getX(); x < area.getRight(); x += 0.5)
                brightest = std::max (brightest, relativeLuminance (at (background, x, y)));

    // Even on pure black this grey reaches a contrast of 4.76 only; the
    // glass must stay close to that.
    const auto contrast = (relativeLuminance (juce::Colour (0xff787878)) + 0.05) / (brightest + 0.05);
    // With the grey at 0.188, (0.188 + 0.05) / (b + 0.05) ≥ 4.4 allows a glass luminance b of at
    // most about 0.004.
    EXPECT_GE (contrast, 4.4);
}

TEST_F (ArtworkTest, EveryPointerRidesItsArcFromEndToEnd)
{
    // The two ends of the range and one value between them.
    for (const auto value : {0.0, 0.4, 1.0})
    {
        SCOPED_TRACE (value);
        Artwork::PreviewSettings settings;
        settings.distance = settings.distanceAttenuation = settings.gain = value;
        // Drawn at scale 2, so that at() reads the preview at the right pixels.
        const auto preview = Artwork::drawPreview (*images, settings, 2);

        const auto large = Artwork::largePointerCentre (value);
        EXPECT_TRUE (isPink (at (preview, large.x, large.y)));

        // The top-left corners of the two small knobs: distance attenuation and gain.
        for (const auto topLeft : {juce::Point<float> (580, 280), juce::Point<float> (580, 433)})
        {
            const auto small = Artwork::smallPointerCentre (topLeft, value);
            EXPECT_TRUE (isBlue (at (preview, small.x, small.y))) << topLeft.toString();
        }
    }
}

TEST_F (ArtworkTest, TheThumbSitsInTheTrackOnEitherSide)
{
    for (const auto metric : {true, false})
    {
        SCOPED_TRACE (metric ? "metric" : "imperial");
        Artwork::PreviewSettings settings;
        settings.metric = metric;
        const auto preview = Artwork::drawPreview (*images, settings, 2);
        // Metric puts the thumb on the right, at 289; imperial puts it at 269.
        const auto thumbX = metric ? 289.0 : 269.0;
        const auto otherX = metric ? 269.0 : 289.0;

        EXPECT_GT (brightness (at (preview, thumbX, 296.0)), 120.0);
        EXPECT_LT (brightness (at (preview, otherX, 296.0)), 25.0);

        // Just outside the thumb's edge, on every side, the track's dark.
        for (const auto angle : {0.0, 90.0, 180.0, 270.0})
        {
            // A radius of 5.4 lies just outside the thumb's 4.75.
            const auto p = onCircle ({thumbX, 296.0}, 5.4, angle);
            EXPECT_LT (brightness (at (preview, p.x, p.y)), 40.0) << angle << "°";
        }
    }
}

TEST (ArtworkFonts, AMissingOrBrokenFontFileFailsNamingTheFile)
{
    // One file exists and holds text that is not a font; its sibling is never created, so it
    // stands for a missing file.
    const juce::TemporaryFile notAFont (".ttf");
    ASSERT_TRUE (notAFont.getFile().replaceWithText ("not a font"));
    const auto missing = notAFont.getFile().getSiblingFile ("no-such-font.ttf");

    for (const auto& file : {missing, notAFont.getFile()})
    {
        SCOPED_TRACE (file.getFullPathName());

        // Only std::runtime_error is caught, so any other exception escapes and fails the test.
        try
        {
            ArtworkStyle::loadTypeface (file);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            // The message must contain the file's full path.
            EXPECT_TRUE (juce::String (e.what()).contains (file.getFullPathName()));
        }
    }
}
