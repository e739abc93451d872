// Pictures of the panel's controls over the editor's background, for looking
// at while working on them; not a check. Run by hand:
//   tests/support/run-with-display build/tests/gui/brevolta_gui_tests
//       --gtest_also_run_disabled_tests --gtest_filter='PanelPictures.*'
// The PNGs go to the folder in BREVOLTA_PICTURES, or /tmp/brevolta-panel.

#include "AirAbsorption.h"
#include "BinaryData.h"
#include "GuiTestSupport.h"
#include "PlotView.h"
#include "QvDisplay.h"
#include "QvLabel.h"
#include "VuMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// Reads the folder from BREVOLTA_PICTURES, or uses /tmp/brevolta-panel when it is unset.
// createDirectory's result is ignored here, so a folder that cannot be made shows up only when a
// savePng assertion below fails.
juce::File pictureFolder()
{
    const char* folder = std::getenv ("BREVOLTA_PICTURES");
    auto dir = juce::File (folder != nullptr ? folder : "/tmp/brevolta-panel");
    dir.createDirectory();
    return dir;
}

// The editor's frame around the panel's controls, at the editor's places.
class Backdrop final : public juce::Component
{
public:
    QvDisplay display{2};
    VuMeter meter;
    QvLabel distanceLabel, attenuationLabel, gainLabel;

    // The bounds are in the 750 by 520 frame that paint fills with the background image, so each
    // control sits over its own place in that picture.
    Backdrop()
    {
        setSize (750, 520);
        display.setBounds (5, 40, 720, 230);
        meter.setBounds (673, 61, 48, 126);
        distanceLabel.setBounds (90, 478, 150, 15);
        attenuationLabel.setBounds (644, 310, 67, 15);
        gainLabel.setBounds (644, 463, 67, 15);

        for (auto* c : std::initializer_list<juce::Component*>{&display, &meter, &distanceLabel,
                                                               &attenuationLabel, &gainLabel})
            addAndMakeVisible (c);

        // The distance label gets two units, each with the spellings it accepts when typed. The dB
        // labels each get one unit with no other spellings.
        distanceLabel.addUnit ("m", -1.0f, {"meters", "meter", "ms", "m"});
        distanceLabel.addUnit ("km", 1000.0f, {"kilometers", "kilometer", "kms", "km"});
        attenuationLabel.addUnit ("dB", 0.0f, {});
        gainLabel.addUnit ("dB", 0.0f, {});
    }

    // The image is stretched from its whole source size onto the full 750 by 520 frame. ImageCache
    // keeps the decoded image, so repeated paints do not decode the PNG again.
    void paint (juce::Graphics& g) override
    {
        const auto background = juce::ImageCache::getFromMemory (BinaryData::ZRB_background_png,
                                                                 BinaryData::ZRB_background_pngSize);
        g.drawImage (background, 0, 0, 750, 520, 0, 0, background.getWidth(), background.getHeight(), false);
    }
};

// Gives PlotView::maxPoints values, one per frequency 2·10^(1+3i/201): i = 0 is 20 Hz, i = 67 is
// 200 Hz, i = 201 is 20 kHz. Each value is the air absorption per metre times the distance,
// negated so the curve shows a loss in dB.
std::vector<double> responseCurve (double distanceMetres)
{
    std::vector<double> curve;

    for (int i = 0; i < PlotView::maxPoints; ++i)
    {
        const double frequency = 2.0 * std::pow (10.0, 1.0 + 3.0 * i / 201.0);
        curve.push_back (-airAbsorptionDbPerMetre (14.0, 74.0, frequency) * distanceMetres);
    }

    return curve;
}

// Scales by a whole factor at low resampling quality, so each source pixel becomes a factor-sized
// block that can be inspected. The new image starts cleared, so transparent parts stay
// transparent.
juce::Image enlarged (const juce::Image& image, int factor)
{
    juce::Image big (juce::Image::ARGB, image.getWidth() * factor, image.getHeight() * factor, true);
    juce::Graphics g (big);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale ((float)factor));
    return big;
}
} // namespace

// Disabled, so it runs only with --gtest_also_run_disabled_tests. It saves five pictures in turn:
// one meter channel, two channels with the distance label being edited, sixteen channels, and
// imperial units with gain at minus infinity.
TEST (PanelPictures, DISABLED_EditorFrameWithPanelMeterAndLabels)
{
    const auto folder = pictureFolder();
    Backdrop backdrop;
    GuiTest::DesktopWindow window (backdrop);

    auto& display = backdrop.display;
    display.setDistance (152.4f);
    display.setDistanceAttenuation (1.5f);
    display.setGain (0.0f);
    display.setImperial (false);
    display.setUpdateAvailable (true);
    const auto curve = responseCurve (152.4);
    display.setPlot (curve.data(), (int)curve.size());

    backdrop.distanceLabel.setValueText ("152.4");
    backdrop.attenuationLabel.setValueText ("1.5");
    backdrop.gainLabel.setValueText ("0.0");

    auto& meter = backdrop.meter;
    meter.setNumChannels (1);
    meter.pushLevel (1.0, 0);
    meter.pushLevel (0.3, 0);
    ASSERT_TRUE (GuiTest::savePng (GuiTest::render (backdrop), folder.getChildFile ("editor-1ch.png")));

    meter.setNumChannels (2);
    meter.pushLevel (0.05, 1);
    backdrop.distanceLabel.setValueText ("1500");
    GuiTest::Mouse mouse (backdrop);
    // A click at the label's centre starts editing. The wait returns false, and the assertion
    // fails, if editing has not begun within the limit. The extra loop run lets the editor paint
    // before the render.
    mouse.click (backdrop.distanceLabel.getBounds().getCentre().toFloat());
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return backdrop.distanceLabel.isBeingEdited(); }, 2000));
    GuiTest::runMessageLoop (100);
    const auto editing = GuiTest::render (backdrop);
    ASSERT_TRUE (GuiTest::savePng (editing, folder.getChildFile ("editor-2ch-editing.png")));
    // The clip at (60, 460), 210 by 50, takes in the distance label at (90, 478), 150 by 15, with
    // a margin around it, then enlarges it four times.
    ASSERT_TRUE (GuiTest::savePng (enlarged (editing.getClippedImage ({60, 460, 210, 50}), 4),
                                   folder.getChildFile ("label-editing-x4.png")));

    // Escape ends the edit and the wait confirms it, so the later pictures show the label as plain
    // text again.
    GuiTest::pressKey (backdrop, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (
        GuiTest::runMessageLoopUntil ([&] { return !backdrop.distanceLabel.isBeingEdited(); }, 2000));
    meter.setNumChannels (16);

    for (int c = 0; c < 16; ++c)
        meter.pushLevel (std::pow (10.0, -c * 0.2), (juce::uint64)c);

    const auto sixteen = GuiTest::render (backdrop);
    ASSERT_TRUE (GuiTest::savePng (sixteen, folder.getChildFile ("editor-16ch.png")));
    // The clip at (660, 50), 70 by 150, holds the meter at (673, 61), 48 by 126, with a margin.
    ASSERT_TRUE (GuiTest::savePng (enlarged (sixteen.getClippedImage ({660, 50, 70, 150}), 4),
                                   folder.getChildFile ("meter-16ch-x4.png")));

    display.setImperial (true);
    display.setDistance (90.0f);
    // Minus infinity is passed on purpose to picture how the display draws a gain of no level at
    // all.
    display.setGain (-std::numeric_limits<float>::infinity());
    // 27.432 m is 90 ft, so the plotted curve matches the 90 set above when it is read in feet.
    const auto closeCurve = responseCurve (27.432);
    display.setPlot (closeCurve.data(), (int)closeCurve.size());
    ASSERT_TRUE (GuiTest::savePng (GuiTest::render (backdrop), folder.getChildFile ("editor-imperial.png")));
}
