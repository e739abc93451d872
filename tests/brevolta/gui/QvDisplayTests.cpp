// The information panel: its readout texts, the blinking message line with
// the update notice, the hover zone that leads to the purchases page, the
// repaint rules of its setters, and where its texts are painted.

#include "BrowserLauncher.h"
#include "CommaLocale.h"
#include "GuiTestSupport.h"
#include "MakerSite.h"
#include "QvDisplay.h"
#include "RepaintCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace brevolta;

namespace
{
// A float minus infinity stands for -inf attenuation or gain in the output and decibel texts.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

struct DistanceCase
{
    float distance;
    bool imperial;
    const char* number;
    const char* unit;
};

const DistanceCase distanceCases[] = {
    {90.0f, true, "90", "feet"},        {5280.0f, true, "1.0", "miles"},
    {5279.9995f, true, "1.0", "miles"}, // within 0.001 of a mile
    {5279.99f, true, "5280", "feet"},   {500.0f, true, "500", "feet"},
    {27.432f, false, "27.4", "meters"}, {999.99f, false, "1000.0", "meters"}, // more than 0.001 below 1000
    {1000.0f, false, "1.0", "km"},      {1500.0f, false, "1.5", "km"},
    {0.0f, false, "0.0", "meters"},     {152.4f, false, "152.4", "meters"},
};

struct OutputCase
{
    float distance;
    bool imperial;
    float attenuation, gain;
    const char* output;
};

const OutputCase outputCases[] = {
    {27.432f, false, 1.5f, 0.0f, "-7.2"},
    {90.0f, true, 1.5f, 0.0f, "-7.2"},
    {152.4f, false, 18.0f, 0.0f, "-131"}, // -130.53, no decimals below -100
    {1.0f, false, 18.0f, -3.0f, "-3.0"},  // 1 m or less: the gain alone
    {0.5f, false, 18.0f, 6.0f, "6.0"},
    {3.0f, true, 18.0f, 2.5f, "2.5"}, // 3 ft is under a metre
    {27.432f, false, 1.5f, minusInfinity, "-inf"},
    {27.432f, false, 0.0f, 10.0f, "10.0"},
};

// This table is shared by the plain test and the comma-locale test, so both check the same texts.
void expectReadoutTexts()
{
    for (const auto& c : distanceCases)
    {
        SCOPED_TRACE (juce::String (c.distance) + (c.imperial ? " ft" : " m"));
        const auto readout = QvDisplay::distanceReadout (c.distance, c.imperial);
        EXPECT_EQ (readout.number, c.number);
        EXPECT_EQ (readout.unit, c.unit);
    }

    for (const auto& c : outputCases)
    {
        SCOPED_TRACE (juce::String (c.distance) + " / " + juce::String (c.attenuation) + " / " +
                      juce::String (c.gain));
        EXPECT_EQ (QvDisplay::outputText (c.distance, c.imperial, c.attenuation, c.gain), c.output);
    }

    EXPECT_EQ (QvDisplay::decibelText (1.5f), "1.5 dB");
    EXPECT_EQ (QvDisplay::decibelText (0.0f), "0.0 dB");
    EXPECT_EQ (QvDisplay::decibelText (-6.0206f), "-6.0 dB");
    EXPECT_EQ (QvDisplay::decibelText (minusInfinity), "-inf dB");
}

} // namespace

//==============================================================================
TEST (QvDisplayTexts, ReadoutsShowTheDistanceOutputAttenuationAndGain)
{
    expectReadoutTexts();
}

TEST (QvDisplayTexts, ReadoutsIgnoreALocaleWithADecimalComma)
{
    const CommaLocale::Scope comma;

    // Without a comma locale the test reports a skip rather than passing unchecked.
    if (!comma.isActive())
        GTEST_SKIP() << "no locale with a decimal comma is available";

    expectReadoutTexts();
}

TEST (QvDisplayTexts, TheFormatNameAndVersionLabel)
{
    const char* names[] = {"", "VST", "VST3", "AU", "AU3", "AAX", ""};

    // Types 1 to 5 have names; 0, 6 and the out-of-range values -1 and 9 give an empty string.
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ (QvDisplay::wrapperTypeName (type), names[type]) << type;

    EXPECT_EQ (QvDisplay::wrapperTypeName (-1), "");
    // The constructor's argument selects the format name.
    EXPECT_EQ (QvDisplay (2).getFormatName(), "VST3");
    EXPECT_EQ (QvDisplay (5).getFormatName(), "AAX");
    EXPECT_EQ (QvDisplay (9).getFormatName(), "");

    EXPECT_EQ (QvDisplay::formatVersionLabel ("1.0.2"), "v1.0.2");
    EXPECT_EQ (QvDisplay::formatVersionLabel ("2.10.7.4"), "v2.10.7");
    EXPECT_EQ (QvDisplay::formatVersionLabel ("3"), "v3..");
    // This ties the test to the project's version string; it fails when that string changes.
    EXPECT_EQ (QvDisplay::formatVersionLabel (JucePlugin_VersionString), "v1.0.2");
}

TEST (QvDisplayTexts, TheNoticeNamesTheMakersDomain)
{
    ASSERT_TRUE (MakerSite::getDomain().isNotEmpty());
    EXPECT_EQ (QvDisplay::getUpdateNotice(), "Update available at " + MakerSite::getDomain());
}

//==============================================================================
TEST (QvDisplay, OwnsTheHelpButtonAndThePlotAtFixedPlaces)
{
    QvDisplay display (2);
    // The panel itself starts at 30 x 30, while its children are placed at fixed spots beyond that
    // size.
    EXPECT_EQ (display.getWidth(), 30);
    EXPECT_EQ (display.getHeight(), 30);
    EXPECT_EQ (display.getHelpButton().getBounds(), juce::Rectangle<int> (278, 30, 35, 19));
    EXPECT_EQ (display.getPlot().getBounds(), juce::Rectangle<int> (20, 70, 590, 140));
    EXPECT_TRUE (display.getHelpButton().isVisible());
    EXPECT_TRUE (display.getPlot().isVisible());
    EXPECT_EQ (display.getIndexOfChildComponent (&display.getHelpButton()), 0);
    EXPECT_EQ (display.getIndexOfChildComponent (&display.getPlot()), 1);

    display.setBounds (5, 40, 720, 230);
    // Resizing the panel leaves the plot where it was.
    EXPECT_EQ (display.getPlot().getBounds(), juce::Rectangle<int> (20, 70, 590, 140));

    // Construction starts the 400 ms blink timer.
    EXPECT_TRUE (display.isTimerRunning());
    EXPECT_EQ (display.getTimerInterval(), 400);
}

TEST (QvDisplay, SettersRepaintEveryTimeButForAnUnchangedDistance)
{
    QvDisplay display (2);
    // With the timer stopped, only the calls made here can cause repaints.
    display.stopTimer();
    display.setBounds (5, 40, 720, 230);
    auto& repaints = RepaintCounter::attach (display);
    repaints.reset();

    // setDistance skips the repaint when the value is unchanged; 0.0 is the value held since
    // construction.
    display.setDistance (0.0f); // the value it holds from construction
    EXPECT_EQ (repaints.total(), 0);
    display.setDistance (27.432f);
    EXPECT_EQ (repaints.wholeComponent, 1);
    display.setDistance (27.432f);
    EXPECT_EQ (repaints.wholeComponent, 1);

    repaints.reset();
    display.setDistanceAttenuation (1.5f);
    display.setDistanceAttenuation (1.5f);
    display.setGain (0.0f);
    display.setGain (0.0f);
    display.setImperial (true);
    display.setImperial (true);
    display.setUpdateAvailable (false);
    display.setUpdateAvailable (true);
    display.setUpdateAvailable (true);
    // Nine calls give nine repaints: every setter other than setDistance repaints even when its
    // value is unchanged.
    EXPECT_EQ (repaints.wholeComponent, 9);

    // The plot repaints itself (an area of the panel) and the panel too.
    repaints.reset();
    const std::vector<double> curve (201, -3.0);
    // setPlot gives one area repaint, from the plot, and one whole-panel repaint.
    display.setPlot (curve.data(), 201);
    EXPECT_EQ (repaints.wholeComponent, 1);
    EXPECT_EQ (repaints.areas, 1);
    EXPECT_EQ (display.getPlot().getNumPoints(), 201);

    repaints.reset();
    // Each blink tick repaints the whole panel once.
    display.timerCallback();
    EXPECT_EQ (repaints.wholeComponent, 1);
}

TEST (QvDisplay, TheNoticeIsAddedOnceAndStays)
{
    QvDisplay display (2);
    display.stopTimer();
    EXPECT_EQ (display.getMessageLineText(), "");

    display.setUpdateAvailable (false);
    EXPECT_EQ (display.getMessageLineText(), "");

    display.setUpdateAvailable (true);
    display.setUpdateAvailable (true);
    // Once the notice has been added, a later false does not remove it.
    display.setUpdateAvailable (false);
    EXPECT_EQ (display.getMessageLineText(), QvDisplay::getUpdateNotice());

    // One message: every blink cycle shows it again.
    for (int cycle = 0; cycle < 3; ++cycle)
        for (int t = 0; t < 8; ++t)
            display.timerCallback();

    // 3 cycles of 8 ticks make 24 ticks, which brings the tick back to 0.
    EXPECT_EQ (display.getBlinkTick(), 0);
    EXPECT_EQ (display.getMessageLineText(), QvDisplay::getUpdateNotice());
}

TEST (QvDisplay, TheMessageLineShowsForSixTicksOfEightThenIsBlank)
{
    QvDisplay display (2);
    display.stopTimer();
    display.setUpdateAvailable (true);

    // The tick runs as t % 8. The notice shows on ticks 0 to 5 and is blank on 6 and 7: t = 6
    // gives a blank line, and t = 8 shows it again.
    for (int t = 1; t <= 17; ++t)
    {
        display.timerCallback();
        SCOPED_TRACE (t);
        EXPECT_EQ (display.getBlinkTick(), t % 8);
        EXPECT_EQ (display.getMessageLineText(), t % 8 < 6 ? QvDisplay::getUpdateNotice() : juce::String());
    }
}

TEST (QvDisplay, TheMessageLineBlinksOnItsOwnTimer)
{
    QvDisplay display (2);
    display.setUpdateAvailable (true);
    const auto notice = QvDisplay::getUpdateNotice();

    // On the real 400 ms timer, tick 6, the first blank one, comes after about 2400 ms, and tick 0
    // comes about 800 ms later; the limits leave margin.
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return display.getMessageLineText().isEmpty(); }, 5000));
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return display.getMessageLineText() == notice; }, 2000));
    EXPECT_EQ (display.getBlinkTick(), 0);
}

//==============================================================================
namespace
{
// display is built and sized by sized() before the window member takes it, so the window opens at
// 720 x 230.
class PanelInAWindow : public ::testing::Test
{
protected:
    QvDisplay display{2};
    std::vector<juce::URL> opened;
    BrowserLauncher::ScopedHandler browser{[this] (const juce::URL& url) { opened.push_back (url); }};
    GuiTest::DesktopWindow window{sized (display)};
    GuiTest::Mouse mouse{display};

    static QvDisplay& sized (QvDisplay& d)
    {
        d.setSize (720, 230);
        return d;
    }

    // The pointing hand is how the tests tell that the pointer is inside the zone.
    bool showsPointingHand() { return display.getMouseCursor() == juce::MouseCursor::PointingHandCursor; }

    bool pointsAt (juce::Point<float> position)
    {
        // JUCE reports no move to the place where the pointer already is,
        // which an earlier test may have left it at.
        mouse.moveTo (position + juce::Point<float> (0.0f, 100.0f));
        mouse.moveTo (position);
        return showsPointingHand();
    }
};
} // namespace

TEST_F (PanelInAWindow, WithoutAMessageTheZoneIsInert)
{
    EXPECT_FALSE (pointsAt ({400.0f, 10.0f}));
    mouse.click ({400.0f, 10.0f});
    EXPECT_TRUE (opened.empty());
}

TEST_F (PanelInAWindow, WithTheNoticeTheZoneShowsAHandAndOpensThePurchasesPage)
{
    display.setUpdateAvailable (true);

    const struct
    {
        float x, y;
        bool inside;
    } points[] = {{400.0f, 10.0f, true},  {300.0f, 1.0f, true},   {650.0f, 21.0f, true},
                  {299.6f, 10.0f, true},  {650.4f, 10.0f, true},  {400.0f, 21.4f, true},
                  {299.4f, 10.0f, false}, {650.6f, 10.0f, false}, {400.0f, 0.4f, false},
                  {400.0f, 21.6f, false}, {200.0f, 10.0f, false}, {400.0f, 40.0f, false}};

    for (const auto& p : points)
    {
        SCOPED_TRACE (juce::String (p.x) + ", " + juce::String (p.y));
        EXPECT_EQ (pointsAt ({p.x, p.y}), p.inside);

        opened.clear();
        mouse.click ({p.x, p.y});
        // A click inside opens exactly one URL; a click outside opens none.
        EXPECT_EQ (opened.size(), p.inside ? 1u : 0u);
    }

    // Any button and any modifier keys.
    opened.clear();
    mouse.click ({400.0f, 10.0f}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    mouse.click ({400.0f, 10.0f}, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (opened.size(), 2u);
    // The purchases URL is the maker's domain followed by /mypurchases, the same URL
    // MakerSite::getPurchasesUrl gives.
    EXPECT_EQ (opened[0].toString (true), "https://" + MakerSite::getDomain() + "/mypurchases");
    EXPECT_EQ (opened[1].toString (true), MakerSite::getPurchasesUrl().toString (true));
}

TEST_F (PanelInAWindow, TheZoneWorksWhileTheLineIsBlank)
{
    display.setUpdateAvailable (true);
    display.stopTimer();

    // Tick 6 is the first tick on which the line is blank.
    while (display.getBlinkTick() < 6)
        display.timerCallback();

    ASSERT_TRUE (display.getMessageLineText().isEmpty());
    EXPECT_TRUE (pointsAt ({400.0f, 10.0f}));
    mouse.click ({400.0f, 10.0f});
    EXPECT_EQ (opened.size(), 1u);
}

//==============================================================================
namespace
{
// Where each text of the panel is painted: its box, widened to the height of
// its font, whose glyphs may stand above a box lower than the font.
struct TextPlace
{
    // The name is shown in the failure trace.
    const char* what;
    juce::Rectangle<int> area;
    juce::Colour colour;
};

const juce::Colour white (0xffffffffu), grey (0xff787878u), light (0xffebebebu), scale (0xff999999u);

std::vector<TextPlace> textPlaces()
{
    std::vector<TextPlace> places = {
        {"distance number", {275, 20, 155, 40}, white}, {"Distance", {435, 27, 130, 15}, grey},
        {"distance unit", {435, 42, 130, 15}, light},   {"output number", {425, 29, 150, 30}, white},
        {"Output", {580, 27, 130, 15}, grey},           {"dB", {580, 42, 130, 15}, light},
        {"Dist Att", {668, 169 - 11, 52, 14}, grey},    {"attenuation", {668, 180 - 11, 52, 14}, light},
        {"Gain", {668, 195 - 11, 52, 14}, grey},        {"gain", {668, 206 - 11, 52, 14}, light},
        {"message", {300, 1, 350, 11}, white},          {"version", {263, 6, 65, 12}, scale},
        {"format", {122, 41, 70, 12}, scale},
    };

    // Five dB labels, 28 pixels apart like the plot's rows, starting from y 67.
    for (int k = 0; k < 5; ++k)
        places.push_back ({"dB scale", {610, 68 + 28 * k - 1, 40, 12}, scale});

    // Five frequency labels below the plot, whose bottom edge is at 70 + 140 = 210.
    for (int c : {11, 142, 333, 522, 582})
        places.push_back ({"frequency scale", {c, 214, 40, 12}, scale});

    return places;
}

bool isTextPixel (juce::Colour pixel, juce::Colour text)
{
    // Only nearly opaque pixels count, and the colour is compared at full alpha, so faint blended
    // edges are left out.
    return pixel.getAlpha() > 200 && GuiTest::isNear (pixel.withAlpha ((juce::uint8)255), text, 24);
}
} // namespace

TEST (QvDisplayPainting, EveryTextIsPaintedInItsBoxAndNothingElseOutsideThePlot)
{
    QvDisplay display (2);
    display.setSize (720, 230);
    // 152.4 m with 18 dB attenuation gives the output "-131", and the notice gives the message box
    // some text.
    display.setDistance (152.4f);
    display.setDistanceAttenuation (18.0f);
    display.setGain (-6.0f);
    display.setImperial (false);
    display.setUpdateAvailable (true);

    const auto image = GuiTest::render (display);
    const auto places = textPlaces();
    const auto plotArea = display.getPlot().getBounds();

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.what);
        int textPixels = 0;

        for (int y = place.area.getY(); y < place.area.getBottom(); ++y)
            for (int x = place.area.getX(); x < place.area.getRight(); ++x)
                if (isTextPixel (image.getPixelAt (x, y), place.colour))
                    ++textPixels;

        // Each box must hold more than four pixels of its text's colour.
        EXPECT_GT (textPixels, 4);
    }

    int strayPixels = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Transparent pixels and the plot are skipped; any other pixel must lie within 1 pixel
            // of some text box.
            if (image.getPixelAt (x, y).getAlpha() == 0 || plotArea.contains (x, y))
                continue;

            const bool placed =
                std::any_of (places.begin(), places.end(),
                             [x, y] (const TextPlace& p) { return p.area.expanded (1).contains (x, y); });

            if (!placed)
            {
                ++strayPixels;
                ADD_FAILURE_AT (__FILE__, __LINE__) << "stray pixel at " << x << ", " << y;

                // Reporting stops after six stray pixels to keep the failure output short.
                if (strayPixels > 5)
                    return;
            }
        }
}

TEST (QvDisplayPainting, NumbersAreRightAlignedAndCaptionsLeftAligned)
{
    QvDisplay display (2);
    display.setSize (720, 230);
    display.setDistance (27.432f);
    display.setDistanceAttenuation (1.5f);
    display.setGain (0.0f);
    display.setImperial (false);
    auto image = GuiTest::render (display);

    // Returns the range of columns that hold at least one text pixel. Each column stops at its
    // first hit, and because x only grows, the union extends the end up to the last such column.
    auto columnsWith = [&image] (juce::Rectangle<int> area, juce::Colour colour)
    {
        juce::Range<int> columns;

        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if (isTextPixel (image.getPixelAt (x, y), colour))
                {
                    columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith (x + 1);
                    break;
                }

        return columns;
    };

    const auto distance = columnsWith ({275, 20, 155, 40}, white);
    // The distance box ends at x 430; a last column at 424 or later, with a start past 300, shows
    // the number is right-aligned.
    EXPECT_GE (distance.getEnd(), 424);
    EXPECT_GT (distance.getStart(), 300);

    // This box starts at 431, past the distance box's right edge at 430, so the distance digits
    // are not counted.
    const auto output = columnsWith ({431, 29, 144, 30}, white);
    EXPECT_GE (output.getEnd(), 569);

    const auto caption = columnsWith ({435, 27, 130, 15}, grey);
    // The caption starts within 2 pixels of its box's left edge at 435 and ends well short of its
    // right edge.
    EXPECT_LE (caption.getStart(), 437);
    EXPECT_LT (caption.getEnd(), 500);

    // The message line: blank without a message, the notice centred at the
    // top of its box, then blank again in the blink.
    const juce::Rectangle<int> line (300, 1, 350, 12);
    EXPECT_TRUE (columnsWith (line, white).isEmpty());

    display.stopTimer();
    display.setUpdateAvailable (true);
    image = GuiTest::render (display);
    const auto notice = columnsWith (line, white);
    ASSERT_FALSE (notice.isEmpty());
    // The message box spans x 300 to 650, so its centre is at 475.
    EXPECT_NEAR ((notice.getStart() + notice.getEnd()) / 2, 475, 3);
    EXPECT_GT (notice.getLength(), 100);
    // Rows 13 to 20 of the box stay empty, so the notice sits at its top.
    EXPECT_TRUE (columnsWith ({300, 13, 350, 8}, white).isEmpty());

    while (display.getBlinkTick() < 6)
        display.timerCallback();

    // Tick 6 is a blank tick of the blink, so the rendered line must be empty again.
    image = GuiTest::render (display);
    EXPECT_TRUE (columnsWith (line, white).isEmpty());
}
