// The built Brevolta.vst3 as a host sees it, loaded through the project's own
// host code: identity, parameters, layouts, audio and state.

#include "DirectRender.h"
#include "HostCommandLine.h"
#include "HostedEditorWindow.h"
#include "HostedPlugin.h"
#include "LivePlayback.h"
#include "TestSignal.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
// The hosted module and the directly run processor both work at this rate, so their outputs can be
// compared sample for sample; this block size is the one each hosted instance is prepared with.
constexpr double sampleRateHz = 48000.0;
constexpr int blockSizeSamples = 512;

// A function-local static, so the path from the build's module definition is built once, on first
// use, and shared by every test.
const juce::File& modulePath()
{
    static const juce::File path (BREVOLTA_VST3_MODULE_PATH);
    return path;
}

// Each call loads a fresh instance. On failure the test is marked failed with the loader's
// message, but nullptr is still returned, so every caller asserts on it before use.
std::unique_ptr<HostedPlugin> loadPlugin()
{
    juce::String error;
    auto plugin = HostedPlugin::load (modulePath(), sampleRateHz, blockSizeSamples, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** The test signal spread over any number of channels, each at its own level
    and shifted by a few samples, so that channels cannot stand in for each
    other. */
juce::AudioBuffer<float> makeSignal (int numChannels)
{
    // Channel c takes stereo channel c % 2, shifted by 7·c samples and scaled by 1 / (1 + 0.25·c).
    // For example, channel 2 of a 5.1 buffer is the left signal delayed by 14 samples at gain
    // 1/1.5 ≈ 0.667, so it cannot pass for channel 0 (no shift, gain 1).
    const auto stereo = TestSignal::create (sampleRateHz);
    juce::AudioBuffer<float> signal (numChannels, stereo.getNumSamples());
    signal.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto shift = 7 * c;
        // The first shift samples stay at the zeros from clear(). The copy is shortened by the
        // shift, so every channel keeps the stereo signal's length; this needs 7·c to be less than
        // that length.
        signal.copyFrom (c, shift, stereo, c % 2, 0, stereo.getNumSamples() - shift);
        signal.applyGain (c, 0, signal.getNumSamples(), 1.0f / (1.0f + 0.25f * (float)c));
    }

    return signal;
}

/** Runs the processor directly (not through the module), as the plug-in's own
    code would run in a host that gives it these blocks. */
juce::AudioBuffer<float> renderDirectly (juce::AudioBuffer<float> audio, const juce::AudioChannelSet& layout,
                                         int blockSize,
                                         const std::function<void (juce::AudioProcessor&)>& setUp)
{
    // The plug-in's own factory, linked into the test. The processor is owned here and destroyed
    // on return.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    // Input and output get the same layout. A refusal is only recorded as a failure, and rendering
    // still goes ahead.
    EXPECT_TRUE (processor->setBusesLayout (buses));

    // Runs after the layout is set and before any block, so parameter changes made here apply from
    // the first sample on.
    setUp (*processor);

    // Processes the by-value copy in place, so the caller's input buffer is left untouched for the
    // hosted run.
    renderInBlocks (*processor, audio, sampleRateHz, blockSize, blockSize);
    return audio;
}

// NaN and both infinities fail; a buffer with no channels or no samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite (audio.getSample (c, i)))
                return false;

    return true;
}

/** The first sample where two buffers differ, as text; empty when they are
    identical to the bit. */
std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Sizes are checked first, so the loop below never reads past the shorter buffer.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "different sizes";

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return "channel " + std::to_string (c) + ", sample " + std::to_string (i) + ": " +
                       std::to_string (a.getSample (c, i)) + " vs " + std::to_string (b.getSample (c, i));

    return {};
}

// The values come in the host's parameter order, bypass included, so comparing two such vectors
// checks every parameter at once.
std::vector<float> parameterValues (const HostedPlugin& plugin)
{
    std::vector<float> values;

    for (const auto& p : plugin.getParameters())
        values.push_back (p.value);

    return values;
}
} // namespace

//==============================================================================
TEST (HostedBrevolta, AHostSeesTheNameVendorVersionAndCategory)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& description = plugin->getDescription();
    EXPECT_EQ (description.name, "Brevolta");
    EXPECT_EQ (description.manufacturerName, "Quorvane");
    EXPECT_EQ (description.version, "1.0.2");
    // contains rather than equality, so the check still holds if the reported category string
    // carries more than this part.
    EXPECT_TRUE (description.category.contains ("Fx|EQ|Filter")) << description.category;
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);

    auto& instance = plugin->getInstance();
    EXPECT_EQ (instance.getLatencySamples(), 0);
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance.getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);
}

TEST (HostedBrevolta, AHostSeesTheThreeParametersWithTheirDefaultsAndTextsThenTheWrappersBypass)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto parameters = plugin->getParameters();
    // The plug-in's three parameters plus the bypass the VST3 wrapper adds, which must come last
    // (checked at the end of this test).
    ASSERT_EQ (parameters.size(), 4u);

    struct Expected
    {
        const char* pluginId;
        const char* name;
        float defaultValue;
        std::vector<juce::String> acceptedTexts;
    };

    // Defaults are normalised values compared with EXPECT_EQ, so they must match bit for bit what
    // the module reports. Distance may show either of two texts, so each case lists every text it
    // accepts.
    const Expected expected[]{
        {"D", "Distance", 0.5036270022392273f, {"27.4 m", "90.0 ft"}},
        {"DA", "Distance Att", 0.28867512941360474f, {"1.5 dB"}},
        {"G", "Gain", 0.5623348355293274f, {"0.0 dB"}},
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto& p = parameters[(size_t)i];
        // The host-side list and the instance's own parameters must use the same index, which the
        // p.index check below confirms.
        auto* parameter = plugin->getInstance().getParameters()[i];

        EXPECT_EQ (p.index, i);
        EXPECT_EQ (p.name, expected[i].name);
        EXPECT_EQ (parameter->getName (8), expected[i].name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (p.defaultValue, expected[i].defaultValue);
        EXPECT_EQ (p.value, expected[i].defaultValue);
        EXPECT_TRUE (std::find (expected[i].acceptedTexts.begin(), expected[i].acceptedTexts.end(), p.text) !=
                     expected[i].acceptedTexts.end())
            << p.text;
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_TRUE (parameter->isAutomatable());
        // Looking a parameter up by the plug-in's id must give the very object found by index.
        EXPECT_EQ (plugin->findParameter (expected[i].pluginId), parameter);
    }

    EXPECT_EQ (parameters[3].name, "Bypass");
    EXPECT_EQ (parameters[3].value, 0.0f);
}

TEST (HostedBrevolta, TextsTheHostConvertsComeBackAsTheirValues)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    auto* gain = plugin->findParameter ("G");
    ASSERT_NE (gain, nullptr);
    // 0.0 dB maps to the gain's default, and "-inf" maps to the bottom of the normalised range.
    // Normalised 1.0 reads 20.0 dB, the top.
    EXPECT_NEAR (gain->getValueForText ("0.0 dB"), 0.5623348f, 1.0e-6f);
    EXPECT_NEAR (gain->getValueForText ("-inf"), 0.0f, 1.0e-6f);
    EXPECT_EQ (gain->getText (1.0f, 128), "20.0 dB");

    // The text goes through the parameter and back: "6 dB" is read back as "6.0 dB".
    ASSERT_TRUE (plugin->setParameterFromText ("DA", "6 dB"));
    EXPECT_EQ (plugin->getParameters()[1].text, "6.0 dB");

    // This call names the parameter by its display name "Gain", not its id "G".
    ASSERT_TRUE (plugin->setParameter ("Gain", 1.0f));
    EXPECT_EQ (plugin->getParameters()[2].text, "20.0 dB");
}

//==============================================================================
TEST (HostedBrevolta, EqualInputAndOutputLayoutsAreAcceptedAndMonoToStereoIsRefused)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set input, output;
        bool accepted;
    };

    // The last case pairs a mono input with a stereo output, and its setMainLayout must return
    // false.
    const Case cases[]{
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::create5point1(), Set::create5point1(), true},
        {Set::mono(), Set::stereo(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getDescription() + " -> " + c.output.getDescription());
        // A fresh instance for each case, so an earlier accepted or refused layout cannot affect
        // the next case.
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        EXPECT_EQ (plugin->setMainLayout (c.input, c.output), c.accepted);

        if (c.accepted)
        {
            // Channel counts are only checked when a layout was accepted.
            EXPECT_EQ (plugin->getInstance().getTotalNumInputChannels(), c.input.size());
            EXPECT_EQ (plugin->getInstance().getTotalNumOutputChannels(), c.output.size());
        }
    }
}

//==============================================================================
struct RenderCase
{
    const char* description;
    juce::AudioChannelSet layout;
    int blockSize;
    // The three values map, in order, to the first three parameters D, DA and G.
    float distance, attenuation, gain; // normalised; negative keeps the default
};

// Google Test finds PrintTo by argument-dependent lookup, so failure messages show the description
// instead of the struct's raw bytes.
void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.description;
}

// "mono, odd blocks, set values" names the case MonoOddBlocksSetValues.
std::string renderCaseName (const testing::TestParamInfo<RenderCase>& testInfo)
{
    // Each run of letters and digits starts with a capital letter, and everything else is dropped.
    // For example, "5.1, large blocks, far and loud" becomes "51LargeBlocksFarAndLoud", a name
    // made only of letters and digits.
    std::string name;
    bool wordStarts = true;

    for (const char c : std::string (testInfo.param.description))
    {
        const auto u = static_cast<unsigned char> (c);

        if (std::isalnum (u) == 0)
        {
            wordStarts = true;
            continue;
        }

        name += wordStarts ? static_cast<char> (std::toupper (u)) : c;
        wordStarts = false;
    }

    return name;
}

// An empty fixture whose only job is to tie RenderCase parameters to the TEST_P below.
class HostedOutput : public testing::TestWithParam<RenderCase>
{
};

TEST_P (HostedOutput, IsIdenticalToTheProcessorRunDirectlyOnTheSameInput)
{
    const auto& c = GetParam();
    // One input channel per channel of the case's layout.
    const auto input = makeSignal (c.layout.size());

    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setMainLayout (c.layout, c.layout));

    // Kept in parameter order, because the direct run below sets parameters by index i rather than
    // by id.
    const std::pair<const char*, float> settings[]{{"D", c.distance}, {"DA", c.attenuation}, {"G", c.gain}};

    for (const auto& [id, value] : settings)
    {
        // A negative value leaves that parameter at its default in both runs.
        if (value >= 0.0f)
        {
            ASSERT_TRUE (plugin->setParameter (id, value));
        }
    }

    // A copy, so both runs see the same input.
    auto hosted = input;
    ASSERT_TRUE (plugin->render (hosted, sampleRateHz, c.blockSize));

    // The direct run gets the same layout, block size and settings, so any difference comes from
    // hosting rather than from the processing.
    const auto direct =
        renderDirectly (input, c.layout, c.blockSize,
                        [&] (juce::AudioProcessor& processor)
                        {
                            for (int i = 0; i < 3; ++i)
                                if (settings[i].second >= 0.0f)
                                    processor.getParameters()[i]->setValueNotifyingHost (settings[i].second);
                        });

    EXPECT_TRUE (allFinite (hosted));
    // A level above 0.01 rules out two silent outputs that would match trivially.
    EXPECT_GT (hosted.getMagnitude (0, hosted.getNumSamples()), 0.01f);
    // An empty string means bit-identical; otherwise the message names the first differing sample.
    EXPECT_EQ (firstDifference (hosted, direct), "");
}

// Block sizes 512, 100 and 4096 with stereo, mono and 5.1 layouts; renderCaseName turns each
// description into the test's name.
INSTANTIATE_TEST_SUITE_P (HostedBrevolta, HostedOutput,
                          testing::Values (RenderCase{"stereo, defaults", juce::AudioChannelSet::stereo(),
                                                      512, -1.0f, -1.0f, -1.0f},
                                           RenderCase{"mono, odd blocks, set values",
                                                      juce::AudioChannelSet::mono(), 100, 0.7f, 0.2f, 0.4f},
                                           RenderCase{"5.1, large blocks, far and loud",
                                                      juce::AudioChannelSet::create5point1(), 4096, 1.0f,
                                                      0.0f, 0.8f}),
                          renderCaseName);

// In each channel, the loudest output sample must sit exactly 256 samples after the input click.
TEST (HostedBrevolta, TheOutputIsTheInputFilteredAndDelayedBy256Samples)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // One click alone, far enough in that the whole filter response is seen.
    juce::AudioBuffer<float> audio (2, 4096);
    audio.clear();
    // A click at sample 1000 in both channels. With 4096 samples, the expected peak at 1256 lies
    // well inside the buffer, with 2839 samples after it.
    audio.setSample (0, 1000, 1.0f);
    audio.setSample (1, 1000, 1.0f);
    ASSERT_TRUE (plugin->render (audio, sampleRateHz, blockSizeSamples));

    for (int c = 0; c < 2; ++c)
    {
        const auto* samples = audio.getReadPointer (c);
        // The largest sample by absolute value, so a negative lobe can be the peak. Among equal
        // values, the first one wins.
        const auto peak = std::max_element (samples, samples + audio.getNumSamples(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        // The pointer difference is the sample index: 1000 + 256 = 1256.
        EXPECT_EQ (peak - samples, 1000 + 256);
    }
}

//==============================================================================
TEST (HostedBrevolta, AStateSavedByOneInstanceIsRestoredInAnother)
{
    const auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (source->setParameter ("D", 0.7f));
    ASSERT_TRUE (source->setParameter ("DA", 0.2f));
    ASSERT_TRUE (source->setParameter ("G", 0.4f));

    // The state goes through a file, the way a host stores it between sessions.
    const auto temporary = juce::File::createTempFile (".brevolta-state");
    ASSERT_TRUE (source->saveState (temporary));

    const auto target = loadPlugin();
    ASSERT_NE (target, nullptr);
    ASSERT_TRUE (target->loadState (temporary));
    temporary.deleteFile();

    const auto restored = target->getParameters();
    const float expected[]{0.7f, 0.2f, 0.4f};

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (restored[(size_t)i].name);
        EXPECT_NEAR (restored[(size_t)i].value, expected[i], 1.0e-6f);
        // The restored text only has to agree with the source instance's text, not with a fixed
        // string.
        EXPECT_EQ (restored[(size_t)i].text, source->getParameters()[(size_t)i].text);
    }
}

TEST (HostedBrevolta, TheComponentStateCarriesThePlugInsChunkBehindTheVst2CompatibleHeader)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto state = plugin->getComponentState();
    // The plug-in's chunk starts 176 bytes in. Requiring more than 185 bytes covers the chunk's
    // 8-byte header plus the byte the test reads after it.
    const size_t chunkStart = 16 + 160;
    ASSERT_GT (state.getSize(), chunkStart + 9);

    const auto* bytes = static_cast<const char*> (state.getData());
    // Four-byte tags at fixed offsets in the header before the chunk.
    EXPECT_EQ (std::string (bytes, 4), "VstW");
    EXPECT_EQ (std::string (bytes + 16, 4), "CcnK");
    EXPECT_EQ (std::string (bytes + 16 + 8, 4), "FBCh");
    EXPECT_EQ (std::string (bytes + 16 + 16, 4), "QVBr");                     // fxID: the plug-in code
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16 + 20), 0x00010002u); // fxVersion: 1.0.2

    // The bank's chunk is the plug-in's chunk followed by JUCE's private data.
    const auto chunkAndPrivateData = juce::ByteOrder::bigEndianInt (bytes + 16 + 156);
    // The stored length must cover everything from chunkStart to the end of the state, so nothing
    // follows the bank's chunk.
    EXPECT_EQ (chunkAndPrivateData, state.getSize() - chunkStart);

    const auto* chunk = bytes + chunkStart;
    // This length is little-endian, while the header fields above are read big-endian.
    const auto textLength = juce::ByteOrder::littleEndianInt (chunk + 4);
    // A bounds check before reading the byte at 8 + textLength, which must be a zero terminator.
    ASSERT_LT (chunkStart + 8 + textLength, state.getSize());
    EXPECT_EQ (std::string (chunk, 4), "VC2!");
    EXPECT_EQ (chunk[8 + textLength], 0);

    const std::string text (chunk + 8, textLength);
    // rfind with position 0 only matches at the start, so this is a starts-with test that returns
    // 0 on a match.
    EXPECT_EQ (
        text.rfind (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" id=\"Brv001\" distance=\"", 0),
        0u)
        << text;
}

TEST (HostedBrevolta, GarbageStateIsIgnoredWithoutACrash)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // A good chunk of the defaults; the plug-in itself is then moved away from
    // the defaults, so that anything applied from a damaged chunk shows.
    const auto good = plugin->getComponentState();
    // Captured before anything moves, so the final restore can be compared with it.
    const auto defaults = parameterValues (*plugin);

    // Run again before each damage case, so every case starts from the same custom values. An
    // ASSERT failing inside the lambda only returns from the lambda, not from the test.
    const auto moveAwayFromDefaults = [&plugin]
    {
        for (const auto* id : {"D", "DA", "G"})
            ASSERT_TRUE (plugin->setParameter (id, 0.9f));
    };

    moveAwayFromDefaults();
    const auto custom = parameterValues (*plugin);
    // If 0.9 happened to be a default, an ignored chunk and an applied one would look the same.
    ASSERT_NE (custom, defaults);

    // A fixed seed, so the random bytes are the same on every run.
    juce::Random random (20240601);
    const auto randomBytes = [&random] (size_t size)
    {
        juce::MemoryBlock block (size);

        for (size_t i = 0; i < size; ++i)
            block[i] = (char)random.nextInt (256);

        return block;
    };

    // Garbage for the host's own state and for the plug-in's component chunk.
    for (size_t size : {0u, 1u, 8u, 9u, 100u, 4096u, 100000u})
    {
        SCOPED_TRACE ("random bytes: " + std::to_string (size));
        // Both the host's state and the component chunk get garbage of every listed size,
        // including empty, and the parameters must stay at the custom values.
        plugin->setState (randomBytes (size));
        plugin->setComponentState (randomBytes (size));
        EXPECT_EQ (parameterValues (*plugin), custom);
    }

    // The good chunk with the plug-in's part damaged, or cut anywhere.
    const size_t chunkStart = 16 + 160;
    ASSERT_GT (good.getSize(), chunkStart + 9);
    // Read from the good chunk. xmlEnd is the offset of the terminator within the whole state:
    // with a textLength of 300, it is 176 + 8 + 300 = 484.
    const auto textLength = juce::ByteOrder::littleEndianInt (good.begin() + chunkStart + 4);
    const auto xmlEnd = chunkStart + 8 + textLength;

    // Builds a damage that writes length little-endian into the four length bytes; 0x80000010
    // becomes the bytes 10 00 00 80.
    const auto setTextLength = [chunkStart] (juce::uint32 length)
    {
        return [chunkStart, length] (juce::MemoryBlock& b)
        {
            for (size_t i = 0; i < 4; ++i)
                b[chunkStart + 4 + i] = (char)((length >> (8 * i)) & 0xff);
        };
    };

    struct Damage
    {
        std::string description;
        std::function<void (juce::MemoryBlock&)> apply;
        // Cases marked false are only required to leave every value finite (checked below).
        bool mustBeIgnored;
    };

    std::vector<Damage> damages{
        {"text length 0", setTextLength (0), true},
        {"text length with top bit", setTextLength (0x80000010u), true},
        {"text length too large", setTextLength (0x7fffffffu), false},
        {"wrong magic", [chunkStart] (juce::MemoryBlock& b) { b[chunkStart] = 'X'; }, true},
        {"scrambled XML",
         [&] (juce::MemoryBlock& b)
         {
             // Only the text bytes are overwritten; the tag and the length field stay valid.
             for (size_t i = chunkStart + 8; i < xmlEnd; ++i)
                 b[i] = (char)random.nextInt (256);
         },
         true},
        {"not a number and negative",
         [&] (juce::MemoryBlock& b)
         {
             // Values are replaced in place and padded with spaces to the old width, so the length
             // field still fits the text. For example, distance's value becomes "nan" followed by
             // spaces.
             auto text = std::string (b.begin() + chunkStart + 8, textLength);
             const auto replaceValue = [&text] (const std::string& name, const std::string& value)
             {
                 const auto at = text.find (" " + name + "=\"");
                 const auto from = at + name.size() + 3;
                 const auto to = text.find ('"', from);
                 if (at != std::string::npos && to != std::string::npos)
                     text.replace (from, to - from,
                                   value + std::string (to - from - std::min (to - from, value.size()), ' '));
             };
             replaceValue ("distance", "nan");
             replaceValue ("gain", "-1");
             // Exactly textLength bytes are written back, over the original text.
             std::memcpy (b.begin() + chunkStart + 8, text.data(), textLength);
         },
         false},
    };

    // A chunk cut anywhere before the end of its element changes nothing,
    // although JUCE's XML reader would hand back the attributes read so far.
    for (size_t length = 0; length < good.getSize(); length += 5)
        damages.push_back ({"cut to " + std::to_string (length) + " bytes",
                            [length] (juce::MemoryBlock& b) { b.setSize (length); }, length < xmlEnd});

    // The cut cases added above count as ignored only when the cut falls before xmlEnd, where the
    // element cannot be complete.
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.description);
        moveAwayFromDefaults();

        // Each damage is applied to a copy, so good stays whole for the next cases and for the
        // final restore.
        plugin->setComponentState (
            [&]
            {
                auto copy = good;
                damage.apply (copy);
                return copy;
            }());
        const auto values = parameterValues (*plugin);

        if (damage.mustBeIgnored)
        {
            // An ignored chunk leaves every parameter, bypass included, exactly as it was.
            EXPECT_EQ (values, custom);
        }

        // Whatever a chunk sets, no parameter may end up NaN or infinite.
        for (const auto value : values)
            EXPECT_TRUE (std::isfinite (value));
    }

    // Still works: renders finite audio and takes a good state again.
    auto audio = makeSignal (2);
    // The instance must still render finite audio after all the damaged input.
    ASSERT_TRUE (plugin->render (audio, sampleRateHz, blockSizeSamples));
    EXPECT_TRUE (allFinite (audio));

    plugin->setComponentState (good);
    // The good state brings back exactly the defaults captured before any damage.
    EXPECT_EQ (parameterValues (*plugin), defaults);
}

//==============================================================================
TEST (HostCommandLine, RendersTheTestSignalThroughTheModuleIntoAWavFile)
{
    // createTempFile only picks an unused name; createDirectory then makes it a folder.
    const auto folder = juce::File::createTempFile ("brevolta-host");
    ASSERT_TRUE (folder.createDirectory());
    const auto wav = folder.getChildFile ("demo.wav");
    const auto stateFile = folder.getChildFile ("state.bin");

    std::ostringstream out, err;
    // One run asks for the info text, renders the test signal into a WAV file and saves the state.
    const auto exitCode =
        HostCommandLine::run ({modulePath().getFullPathName(), "--info", "--test-signal", "--out",
                               wav.getFullPathName(), "--save-state", stateFile.getFullPathName()},
                              out, err);

    // Exit code 0 means success; otherwise the message shows the tool's error output.
    EXPECT_EQ (exitCode, 0) << err.str();
    EXPECT_NE (out.str().find ("Plug-in:   Brevolta"), std::string::npos) << out.str();
    EXPECT_NE (out.str().find (wav.getFullPathName().toStdString()), std::string::npos) << out.str();
    EXPECT_TRUE (stateFile.existsAsFile());

    juce::AudioBuffer<float> rendered;
    double renderedRateHz = 0.0;
    ASSERT_TRUE (WavFile::read (wav, rendered, renderedRateHz));
    EXPECT_EQ (renderedRateHz, 48000.0);
    EXPECT_EQ (rendered.getNumChannels(), 2);
    // 96000 samples at 48000 Hz is two seconds.
    EXPECT_EQ (rendered.getNumSamples(), 96000);

    // The same render in memory, through the same module, equals the file
    // within the 24-bit quantisation of the file.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto expected = TestSignal::create (sampleRateHz);
    ASSERT_TRUE (plugin->render (expected, sampleRateHz, blockSizeSamples));

    float largestError = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            largestError =
                std::max (largestError, std::abs (rendered.getSample (c, i) - expected.getSample (c, i)));

    // 2 / 8388608 = 2^-22, two steps of a 24-bit sample whose step is 2^-23 of full scale.
    EXPECT_LT (largestError, 2.0f / 8388608.0f);
    EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.01f);

    // Removes the folder along with the WAV and state files written into it.
    folder.deleteRecursively();
}

TEST (HostCommandLine, PlaysTheSourceThroughThePlugInWhileTheEditorIsOpen)
{
    // A module whose update check asks the maker's site must never be opened
    // by a test.
    if (juce::String (BREVOLTA_MODULE_UPDATE_HOST).isNotEmpty())
        GTEST_SKIP() << "This build's module checks for updates at " << BREVOLTA_MODULE_UPDATE_HOST;

    const auto file = juce::File::createTempFile (".png");
    std::ostringstream out, err;

    // The tool plays and saves a screenshot with the editor open; a readable PNG is all that is
    // required of the file.
    EXPECT_EQ (HostCommandLine::run ({modulePath().getFullPathName(), "--test-signal", "--play",
                                      "--editor-screenshot", file.getFullPathName()},
                                     out, err),
               0)
        << err.str();
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
    file.deleteFile();

    // What it plays goes through the plug-in while the editor shows: the
    // level meter (at 673, 61 in the editor, 126 high) lights its lowest
    // segment in green. The window may take a while to show it on a loaded
    // machine.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    // A second instance in this process, whose editor the test can read back pixel by pixel while
    // audio plays.
    const auto window = HostedEditorWindow::open (plugin->getInstance(), error);
    ASSERT_NE (window, nullptr) << error;

    LivePlayback playback;
    // The test signal is fed through the instance in blocks of 512 while the message loop runs
    // below.
    ASSERT_TRUE (playback.start (plugin->getInstance(), TestSignal::create (sampleRateHz), sampleRateHz,
                                 blockSizeSamples));

    juce::Colour lowestSegment;

    // Up to 100 turns of 50 ms, five seconds in all, to give the meter time to light.
    for (int waited = 0; waited < 5000; waited += 50)
    {
        HostedEditorWindow::runMessageLoop (50);
        // x 680 lies inside the meter, which starts at 673. y = 61 + 123 = 184 is three pixels
        // above the meter's bottom at 61 + 126 = 187, in its lowest segment.
        lowestSegment = window->capture().getPixelAt (680, 61 + 123);

        // The pixel counts as lit green when green is above 150 and at least 60 above blue.
        if (lowestSegment.getGreen() > 150 && lowestSegment.getGreen() > lowestSegment.getBlue() + 60)
            break;
    }

    // On failure, the message shows the last colour read.
    EXPECT_GT (lowestSegment.getGreen(), 150) << lowestSegment.toDisplayString (true);
    EXPECT_GT (lowestSegment.getGreen(), lowestSegment.getBlue() + 60) << lowestSegment.toDisplayString (true);
}

TEST (HostCommandLine, RefusesUnusableArgumentsWithAUsageError)
{
    // Every argument list here must be refused with exit code 2 and a message on the error stream.
    const std::vector<juce::StringArray> cases{
        {},
        {modulePath().getFullPathName(), "--test-signal"},
        {modulePath().getFullPathName(), "--set", "D"},
        {modulePath().getFullPathName(), "--set", "D=far"},
        {modulePath().getFullPathName(), "--set", "D=1.5"},
        {modulePath().getFullPathName(), "--in", "a.wav", "--test-signal", "--out", "b.wav"},
        {modulePath().getFullPathName(), "--block", "0"},
        {modulePath().getFullPathName(), "--prepared-block", "99999999999"},
        {modulePath().getFullPathName(), "--instances", "5"},
        {modulePath().getFullPathName(), "--frobnicate"},
        {modulePath().getFullPathName(), "--play", "--editor"},
        {modulePath().getFullPathName(), "--test-signal", "--play"},
    };

    for (const auto& arguments : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        std::ostringstream out, err;
        EXPECT_EQ (HostCommandLine::run (arguments, out, err), 2);
        EXPECT_FALSE (err.str().empty());
    }

    std::ostringstream out, err;
    // Exit code 1, not 2: these arguments are well formed, but the module path does not exist or
    // the parameter name is unknown.
    EXPECT_EQ (HostCommandLine::run ({"/no/such/Module.vst3", "--info"}, out, err), 1);
    EXPECT_EQ (HostCommandLine::run ({modulePath().getFullPathName(), "--set", "Nope=0.5"}, out, err), 1);
}
