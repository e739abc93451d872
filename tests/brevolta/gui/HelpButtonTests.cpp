// The help button opens the manual through the browser seam, once per
// completed click, and shows its three faces at their opacities.

#include "HelpButton.h"

#include "BinaryData.h"
#include "BrowserLauncher.h"
#include "GuiTestSupport.h"
#include "MakerSite.h"

#include <gtest/gtest.h>

using namespace brevolta;

namespace
{
// Scans every pixel and returns the largest alpha, from 0 to 255, or 0 for an empty image. It
// serves as a measure of how opaque a face is drawn.
int highestAlpha (const juce::Image& image)
{
    int highest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            highest = std::max (highest, (int)image.getPixelAt (x, y).getAlpha());

    return highest;
}

/** A 70 x 38 face drawn at half size, at full opacity. */
juce::Image halfSize (const char* data, int size)
{
    // The cleared ARGB image has the button's own 35 x 19 size, and drawImage scales the whole 70
    // x 38 source into it.
    juce::Image image (juce::Image::ARGB, 35, 19, true);
    juce::Graphics g (image);
    g.drawImage (juce::ImageFileFormat::loadFrom (data, (size_t)size), 0, 0, 35, 19, 0, 0, 70, 38);
    return image;
}

struct HelpButtonTest : ::testing::Test
{
    // The constructor body runs after all members, the window included, have been built.
    HelpButtonTest() { help.setSize (35, 19); }

    juce::StringArray opened;
    // Each URL handed to the handler is recorded in opened, so the tests count openings rather
    // than look for a browser.
    BrowserLauncher::ScopedHandler browser{[this] (const juce::URL& url)
                                           { opened.add (url.toString (false)); }};

    // Roughly the centre of the 35 x 19 button.
    const juce::Point<float> middle{17.0f, 9.0f};

    HelpButton help;
    GuiTest::DesktopWindow window{help};
    GuiTest::Mouse mouse{help};
};
} // namespace

TEST_F (HelpButtonTest, EveryClickOpensTheManualOnce)
{
    mouse.click (middle);
    GuiTest::runMessageLoop (500);
    mouse.click ({2.0f, 2.0f}); // the transparent inside of the face takes clicks too

    const auto manual = MakerSite::getManualUrl().toString (false);
    // Two completed clicks must give exactly two entries, both the manual's URL.
    EXPECT_EQ (opened, juce::StringArray (manual, manual));
    EXPECT_TRUE (manual.startsWith ("https://" + MakerSite::getDomain() + "/"));
}

TEST_F (HelpButtonTest, APressReleasedAwayFromTheButtonOpensNothing)
{
    mouse.press (middle);
    mouse.dragTo ({80.0f, 9.0f});
    // The release at x 80 lies outside the 35-pixel-wide button.
    mouse.release ({80.0f, 9.0f});

    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (HelpButtonTest, TheFacesShowAtSevenTenthsAtRestAndUnderTheMouseAndInFullWhilePressed)
{
    const auto restingFace = halfSize (BinaryData::ZRD_HelpOff_png, BinaryData::ZRD_HelpOff_pngSize);
    const auto litFace = halfSize (BinaryData::ZRD_HelpOn_png, BinaryData::ZRD_HelpOn_pngSize);

    const auto atRest = GuiTest::render (help);

    mouse.moveTo (middle);
    const auto underTheMouse = GuiTest::render (help);

    mouse.press (middle);
    const auto pressed = GuiTest::render (help);
    mouse.release (middle);

    // At rest the button's peak alpha is 0.7 times that of the resting face, within 2 for
    // rounding.
    EXPECT_NEAR (highestAlpha (atRest), 0.7 * highestAlpha (restingFace), 2.0);
    EXPECT_NEAR (highestAlpha (pressed), highestAlpha (litFace), 2.0);

    // Under the mouse: the lit face at 0.7, then black at alpha 0x3f laid
    // over it through the face's own alpha.
    const auto lit = highestAlpha (litFace) / 255.0;
    const auto overlay = 0x3f / 255.0;
    // Worked case: if the lit face peaks at alpha 255, then lit is 1 and the result is 255 × (0.7
    // + 0.247 × 0.3), about 197.
    EXPECT_NEAR (highestAlpha (underTheMouse), 255.0 * (0.7 * lit + overlay * lit * (1.0 - 0.7 * lit)), 3.0);
}

TEST (HelpButtonImagesTest, TheButtonFetchesItsFacesOnceAndKeepsThem)
{
    // JUCE's ImageCache keys an image loaded from memory by its data pointer, so looking up that
    // pointer tells whether the face from that data is still cached.
    auto isCached = [] (const void* data)
    { return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int)data).isValid(); };

    // Releasing unused images first means that any cached face found afterwards is held by this
    // button.
    juce::ImageCache::releaseUnusedImages();
    {
        const HelpButton help;
        // While the button lives, it holds its faces, so this release leaves them in the cache.
        juce::ImageCache::releaseUnusedImages();

        EXPECT_TRUE (isCached (BinaryData::ZRD_HelpOff_png));
        EXPECT_TRUE (isCached (BinaryData::ZRD_HelpOn_png));
    }

    // Once the button is destroyed, nothing holds the lit face, and the release drops it.
    juce::ImageCache::releaseUnusedImages();
    EXPECT_FALSE (isCached (BinaryData::ZRD_HelpOn_png));
}
