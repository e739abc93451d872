// The controls and the editor take for granted that every embedded picture
// decodes to the size they draw it at, and that the pictures meant to sit
// over the background keep their alpha limits: the textures faint, the
// switch track invisible, the background covering everything.

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The rule each picture's alpha must keep, checked on the lowest and highest alpha over all its
// pixels: allOpaque needs the lowest at 255, allTransparent the highest at 0, faint a highest from
// 1 to 64, any only a highest above 0.
enum class AlphaRule
{
    any,
    allOpaque,
    allTransparent,
    faint // at most 64 of 255
};

// One embedded picture: its bytes and byte count as BinaryData holds them, the size it must decode
// to, and its alpha rule; replacing the name's dot with an underscore gives its BinaryData
// resource name.
struct EmbeddedImage
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
    AlphaRule alpha;
};

// Every resource appears here once; TheListsNameAllTwelveInOneOrder checks that the count matches
// BinaryData's list and that each name looks up these same bytes.
const EmbeddedImage embeddedImages[] = {
    {"ZRB_background.png", BinaryData::ZRB_background_png, BinaryData::ZRB_background_pngSize, 1500, 1040,
     AlphaRule::allOpaque},
    {"KnobTop.png", BinaryData::KnobTop_png, BinaryData::KnobTop_pngSize, 302, 302, AlphaRule::faint},
    {"ZRB_DistanceMark.png", BinaryData::ZRB_DistanceMark_png, BinaryData::ZRB_DistanceMark_pngSize, 64, 64,
     AlphaRule::any},
    {"KnobSmallWheel.png", BinaryData::KnobSmallWheel_png, BinaryData::KnobSmallWheel_pngSize, 140, 140,
     AlphaRule::faint},
    {"KnobSmallMarker.png", BinaryData::KnobSmallMarker_png, BinaryData::KnobSmallMarker_pngSize, 22, 22,
     AlphaRule::any},
    {"KnobSmallMarkerRed.png", BinaryData::KnobSmallMarkerRed_png, BinaryData::KnobSmallMarkerRed_pngSize, 22,
     22, AlphaRule::any},
    {"SwitchBase.png", BinaryData::SwitchBase_png, BinaryData::SwitchBase_pngSize, 222, 104,
     AlphaRule::allTransparent},
    {"SwitchTop.png", BinaryData::SwitchTop_png, BinaryData::SwitchTop_pngSize, 141, 146, AlphaRule::any},
    {"ZRD_HelpOff.png", BinaryData::ZRD_HelpOff_png, BinaryData::ZRD_HelpOff_pngSize, 70, 38, AlphaRule::any},
    {"ZRD_HelpOn.png", BinaryData::ZRD_HelpOn_png, BinaryData::ZRD_HelpOn_pngSize, 70, 38, AlphaRule::any},
    {"ZRD_Popup.png", BinaryData::ZRD_Popup_png, BinaryData::ZRD_Popup_pngSize, 246, 50, AlphaRule::any},
    {"ZRB_DistanceMarks.png", BinaryData::ZRB_DistanceMarks_png, BinaryData::ZRB_DistanceMarks_pngSize, 379,
     379, AlphaRule::any},
};

// Returns the lowest and highest alpha over every pixel; the starting values 255 and 0 are only
// replaced by real pixels, so a picture with no pixels would come back as 255 and 0.
std::pair<int, int> alphaRange (const juce::Image& image)
{
    int lowest = 255, highest = 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int alpha = pixels.getPixelColour (x, y).getAlpha();
            lowest = std::min (lowest, alpha);
            highest = std::max (highest, alpha);
        }

    return {lowest, highest};
}

class EmbeddedImageTest : public ::testing::TestWithParam<EmbeddedImage>
{
};
} // namespace

// The header bytes are checked before decoding, so a wrong bit depth, colour type or interlacing
// shows up even when the decoder would still accept the file.
TEST_P (EmbeddedImageTest, IsAnEightBitRgbaPngOfItsSizeThatKeepsItsAlphaRule)
{
    const auto& expected = GetParam();
    const auto* bytes = reinterpret_cast<const juce::uint8*> (expected.data);

    // IHDR: width and height big-endian at 16 and 20, then bit depth,
    // colour type, compression, filter and interlace.
    ASSERT_GT (expected.size, 29);
    // Only bytes 1 to 3 of the signature are compared; byte 0 is not.
    ASSERT_EQ (juce::String::fromUTF8 (expected.data + 1, 3), "PNG");
    // Requiring at least 30 bytes keeps offsets 24, 25 and 28 inside the data.
    EXPECT_EQ (bytes[24], 8) << "bit depth";
    EXPECT_EQ (bytes[25], 6) << "colour type RGBA";
    EXPECT_EQ (bytes[28], 0) << "not interlaced";

    const auto image = juce::ImageFileFormat::loadFrom (expected.data, (size_t)expected.size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), expected.width);
    EXPECT_EQ (image.getHeight(), expected.height);
    EXPECT_TRUE (image.hasAlphaChannel());

    const auto [lowest, highest] = alphaRange (image);

    switch (expected.alpha)
    {
    case AlphaRule::allOpaque:
        EXPECT_EQ (lowest, 255);
        break;
    case AlphaRule::allTransparent:
        EXPECT_EQ (highest, 0);
        break;
    // For example, a texture whose highest alpha is 64 passes, while one at 65, or one wholly
    // transparent at 0, fails.
    case AlphaRule::faint:
        EXPECT_LE (highest, 64);
        EXPECT_GT (highest, 0) << "a texture that shows nothing";
        break;
    case AlphaRule::any:
        EXPECT_GT (highest, 0) << "a picture that shows nothing";
        break;
    }
}

// ImageCache keys pictures it decodes from memory by the data's address, and juce::Image equality
// means the same shared pixels, so a second decode would compare unequal.
TEST_P (EmbeddedImageTest, IsDecodedOnceAndThenServedFromTheImageCache)
{
    const auto& expected = GetParam();

    const auto first = juce::ImageCache::getFromMemory (expected.data, expected.size);
    const auto second = juce::ImageCache::getFromMemory (expected.data, expected.size);

    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first, second) << "a second decode instead of the cached pixels";
    // Looking up by the same address must return the cached picture, which is how the editor tests
    // find out whether the background is still held.
    EXPECT_EQ (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int)expected.data),
               first);
}

// Test names may hold only letters, digits and underscores, so KnobTop.png becomes KnobTop_png.
INSTANTIATE_TEST_SUITE_P (
    AllTwelve, EmbeddedImageTest, ::testing::ValuesIn (embeddedImages),
    [] (const ::testing::TestParamInfo<EmbeddedImage>& param)
    { return juce::String (param.param.name).replaceCharacter ('.', '_').toStdString(); });

TEST (EmbeddedImagesTest, TheListsNameAllTwelveInOneOrder)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, (int)std::size (embeddedImages));

    for (const auto& image : embeddedImages)
    {
        SCOPED_TRACE (image.name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (
            juce::String (image.name).replaceCharacter ('.', '_').toRawUTF8(), size);
        // The pointer itself must match, not only the bytes, since the cache keys on the address.
        EXPECT_EQ (data, image.data);
        EXPECT_EQ (size, image.size);
        EXPECT_EQ (juce::String (BinaryData::getNamedResourceOriginalFilename (
                       juce::String (image.name).replaceCharacter ('.', '_').toRawUTF8())),
                   image.name);
    }
}
