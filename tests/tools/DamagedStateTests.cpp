// Damaged saved states restored into the built Brevolta.vst3 through the
// project's own host, as a host restores a project that was damaged on disk or
// in transfer. The component state is JUCE's VST2-compatible framing around the
// plug-in's own chunk; no damage to it may crash the module, and a state whose
// framing does not fit the bytes given is ignored: the instance keeps its
// values.

#include "HostCommandLine.h"
#include "HostedPlugin.h"
#include "SmallStackThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace brevolta;

namespace
{
constexpr double sampleRateHz = 48000.0;
constexpr int blockSizeSamples = 512;

using Bytes = std::vector<std::uint8_t>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

juce::MemoryBlock toBlock (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

void putBigEndian32 (Bytes& bytes, size_t at, std::uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = (std::uint8_t) (value >> (8 * (3 - i)));
}

std::uint32_t getBigEndian32 (const Bytes& bytes, size_t at)
{
    std::uint32_t value = 0;

    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | bytes[at + i];

    return value;
}

void putLittleEndian (Bytes& bytes, size_t at, std::uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = (std::uint8_t) (value >> (8 * i));
}

std::uint64_t getLittleEndian64 (const Bytes& bytes, size_t at)
{
    std::uint64_t value = 0;

    for (size_t i = 0; i < 8; ++i)
        value |= (std::uint64_t)bytes[at + i] << (8 * i);

    return value;
}

void append (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
}

/** Where the parts of a component state lie, as JUCE's VST3 wrapper writes it:
    the "VstW" header, the "CcnK" bank record, then the bank's chunk, which is
    the plug-in's own chunk followed by JUCE's private-data section (a zero
    int64, the private data, its 64-bit size and "JUCEPrivateData"). */
struct StateLayout
{
    static constexpr size_t headerLengthAt = 4;  // big-endian, after the "VstW" magic
    static constexpr size_t bankByteSizeAt = 20; // big-endian, the bank's size after this field
    static constexpr size_t chunkSizeAt = 172;   // big-endian, the bank's chunk size
    static constexpr size_t chunkStart = 176;
    static constexpr size_t identifierSize = 15; // "JUCEPrivateData"

    explicit StateLayout (const Bytes& state)
    {
        chunkSize = getBigEndian32 (state, chunkSizeAt);
        privateSizeAt = state.size() - identifierSize - 8;
        privateDataSize = (size_t)getLittleEndian64 (state, privateSizeAt);
        privateDataStart = privateSizeAt - privateDataSize;
        const auto textLength = (size_t)state[chunkStart + 4] | (size_t)state[chunkStart + 5] << 8 |
                                (size_t)state[chunkStart + 6] << 16 | (size_t)state[chunkStart + 7] << 24;
        textStart = chunkStart + 8;
        textEnd = textStart + textLength;
    }

    size_t chunkSize, privateSizeAt, privateDataSize, privateDataStart, textStart, textEnd;
};

/** The state with its private data replaced and every size in the framing
    made to fit again. */
Bytes withPrivateData (const Bytes& state, const Bytes& privateData)
{
    const StateLayout layout (state);
    Bytes result (state.begin(), state.begin() + (std::ptrdiff_t)layout.privateDataStart);
    result.insert (result.end(), privateData.begin(), privateData.end());
    result.resize (result.size() + 8);
    putLittleEndian (result, result.size() - 8, privateData.size(), 8);
    append (result, "JUCEPrivateData");

    const auto chunkSize = (std::uint32_t) (result.size() - StateLayout::chunkStart);
    putBigEndian32 (result, StateLayout::chunkSizeAt, chunkSize);
    putBigEndian32 (result, StateLayout::bankByteSizeAt, 160 - 8 + chunkSize);
    return result;
}

/** The state with the plug-in's own chunk replaced and every size in the
    framing made to fit again. */
Bytes withPluginChunk (const Bytes& state, const Bytes& chunk)
{
    const StateLayout layout (state);
    Bytes result (state.begin(), state.begin() + (std::ptrdiff_t)StateLayout::chunkStart);
    result.insert (result.end(), chunk.begin(), chunk.end());
    result.insert (result.end(), state.begin() + (std::ptrdiff_t)layout.textEnd + 1, state.end());

    const auto chunkSize = (std::uint32_t) (result.size() - StateLayout::chunkStart);
    putBigEndian32 (result, StateLayout::chunkSizeAt, chunkSize);
    putBigEndian32 (result, StateLayout::bankByteSizeAt, 160 - 8 + chunkSize);
    return result;
}

/** The plug-in's own chunk around an XML text: "VC2!", the text's length, the
    text and a zero. */
Bytes pluginChunkFromText (const std::string& text)
{
    Bytes chunk;
    append (chunk, "VC2!");
    chunk.resize (8);
    putLittleEndian (chunk, 4, text.size(), 4);
    append (chunk, text);
    chunk.push_back (0);
    return chunk;
}

/** A state file as brevolta-host --load-state reads it: JUCE's VST3 hosting
    keeps the component state in base 64 inside its own element. */
bool writeHostStateFile (const juce::File& file, const Bytes& componentState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (toBlock (componentState).toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return file.replaceWithData (state.getData(), state.getSize());
}

/** Ends a death test's child process: 0 when nothing went wrong, otherwise 1
    with the problems where the parent shows them. */
[[noreturn]] void exitWithProblems (const std::string& problems)
{
    std::cerr << problems << std::flush;
    std::_Exit (problems.empty() ? 0 : 1);
}

/** A .vstpreset file holding the component state, as some hosts hand it
    over whole: header, the state, then the chunk list with one "Comp" entry. */
Bytes asPresetFile (const Bytes& state)
{
    Bytes preset;
    append (preset, "VST3");
    preset.resize (48);
    putLittleEndian (preset, 4, 1, 4);
    std::memcpy (preset.data() + 8, "56535451564272627265766F6C746100", 32);
    putLittleEndian (preset, 40, 48 + state.size(), 8);
    preset.insert (preset.end(), state.begin(), state.end());
    append (preset, "List");
    preset.resize (preset.size() + 4);
    putLittleEndian (preset, preset.size() - 4, 1, 4);
    append (preset, "Comp");
    preset.resize (preset.size() + 16);
    putLittleEndian (preset, preset.size() - 16, 48, 8);
    putLittleEndian (preset, preset.size() - 8, state.size(), 8);
    return preset;
}

/** Where the preset's one "Comp" entry starts: the last 20 bytes. */
size_t presetEntryAt (const Bytes& preset)
{
    return preset.size() - 20;
}

/** One instance of the built module with a good saved state whose values all
    differ from the ones the instance is set to before each restore, so that
    anything taken from a damaged state shows. */
class DamagedState : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (juce::File (BREVOLTA_VST3_MODULE_PATH), sampleRateHz, blockSizeSamples,
                                     error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_EQ (plugin->getInstance().getParameters().size(), 4) << "distance, attenuation, gain, bypass";

        setValues ({0.7f, 0.2f, 0.4f, 1.0f});
        good = toBytes (plugin->getComponentState());
        ASSERT_GT (good.size(), StateLayout::chunkStart + 8);
        ASSERT_EQ (StateLayout (good).chunkSize, good.size() - StateLayout::chunkStart);
        ASSERT_GT (StateLayout (good).privateDataSize, 0u);

        moveAway();
        ASSERT_EQ (values(), away);
        restore (good);
        goodValues = values();
        ASSERT_NE (goodValues, away);
        ASSERT_EQ (goodValues[3], 1.0f) << "the bypass travels in JUCE's private data";
        moveAway();
    }

    void setValues (const std::vector<float>& normalised)
    {
        const auto& parameters = plugin->getInstance().getParameters();

        for (size_t i = 0; i < normalised.size(); ++i)
            parameters[(int)i]->setValueNotifyingHost (normalised[i]);
    }

    void moveAway() { setValues (away); }

    std::vector<float> values() const
    {
        std::vector<float> result;

        for (auto* parameter : plugin->getInstance().getParameters())
            result.push_back (parameter->getValue());

        return result;
    }

    void restore (const Bytes& state) { plugin->setComponentState (toBlock (state)); }

    /** Every value a number in the normalised range, the bypass off or on. */
    static std::string invalidValuesIn (const std::vector<float>& values)
    {
        std::ostringstream out;

        for (size_t i = 0; i < values.size(); ++i)
            if (!std::isfinite (values[i]) || values[i] < 0.0f || values[i] > 1.0f ||
                (i == 3 && values[i] != 0.0f && values[i] != 1.0f))
                out << "parameter " << i << " is " << values[i] << "; ";

        return out.str();
    }

    /** Each value either kept or taken from the good state. */
    std::string valuesNeitherKeptNorRestored (const std::vector<float>& values) const
    {
        std::ostringstream out;

        for (size_t i = 0; i < values.size(); ++i)
            if (values[i] != away[i] && values[i] != goodValues[i])
                out << "parameter " << i << " is " << values[i] << "; ";

        return out.str();
    }

    void expectAGoodStateStillRestores()
    {
        moveAway();
        restore (good);
        EXPECT_EQ (values(), goodValues);

        auto audio = juce::AudioBuffer<float> (2, 4096);
        audio.clear();
        audio.setSample (0, 100, 1.0f);
        ASSERT_TRUE (plugin->render (audio, sampleRateHz, blockSizeSamples));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    }

    const std::vector<float> away{0.9f, 0.9f, 0.9f, 0.0f};
    std::unique_ptr<HostedPlugin> plugin;
    Bytes good;
    std::vector<float> goodValues;
};
} // namespace

//==============================================================================
TEST_F (DamagedState, AStateCutAtAnyLengthIsIgnored)
{
    for (size_t length = 0; length < good.size(); ++length)
    {
        restore (Bytes (good.begin(), good.begin() + (std::ptrdiff_t)length));

        if (values() != away)
        {
            ADD_FAILURE() << "a state cut to " << length << " of " << good.size()
                          << " bytes was not ignored: " << testing::PrintToString (values());
            moveAway();
        }
    }

    expectAGoodStateStillRestores();
}

TEST_F (DamagedState, FramingSizesThatDoNotFitTheBytesGivenAreIgnored)
{
    const StateLayout layout (good);
    const auto stateSize = (std::uint32_t)good.size();

    enum class Expect
    {
        ignored,
        restored,
        keptOrRestored // each value kept or restored: the framing still fits, the content may not
    };

    struct Case
    {
        std::string description;
        std::function<void (Bytes&)> damage;
        Expect expect;
    };

    const auto headerLength = [] (std::uint32_t value)
    { return [value] (Bytes& b) { putBigEndian32 (b, StateLayout::headerLengthAt, value); }; };
    const auto bankByteSize = [] (std::uint32_t value)
    { return [value] (Bytes& b) { putBigEndian32 (b, StateLayout::bankByteSizeAt, value); }; };
    const auto chunkSize = [] (std::uint32_t value)
    { return [value] (Bytes& b) { putBigEndian32 (b, StateLayout::chunkSizeAt, value); }; };
    const auto privateSize = [&layout] (std::uint64_t value)
    { return [value, &layout] (Bytes& b) { putLittleEndian (b, layout.privateSizeAt, value, 8); }; };

    // The bytes the wrapper hands on as the plug-in's chunk with its private
    // data: the trailer's size must fit within them.
    const auto chunk = (std::uint64_t)layout.chunkSize;
    const auto largestPrivateSize = chunk - StateLayout::identifierSize - 16;

    const std::vector<Case> cases{
        {"header length 0", headerLength (0), Expect::ignored},
        {"header length -1", headerLength (0xffffffffu), Expect::ignored},
        {"header length -8", headerLength (0xfffffff8u), Expect::ignored},
        {"header length most negative", headerLength (0x80000000u), Expect::ignored},
        {"header length just too large", headerLength (stateSize - 8 + 1), Expect::ignored},
        {"header length leaving no room for the bank", headerLength (stateSize - 8 - 100), Expect::ignored},
        {"header length huge", headerLength (0x7fffffffu), Expect::ignored},
        {"header length odd", headerLength (9), Expect::keptOrRestored},

        {"chunk size 0", chunkSize (0), Expect::ignored},
        {"chunk size -1", chunkSize (0xffffffffu), Expect::ignored},
        {"chunk size most negative", chunkSize (0x80000000u), Expect::ignored},
        {"chunk size just too large", chunkSize ((std::uint32_t)chunk + 1), Expect::ignored},
        {"chunk size huge", chunkSize (0x7fffffffu), Expect::ignored},
        {"chunk size short of the private data", chunkSize ((std::uint32_t)chunk - 1),
         Expect::keptOrRestored},

        {"private data size 0", privateSize (0), Expect::keptOrRestored},
        {"private data size -1", privateSize (~std::uint64_t{0}), Expect::ignored},
        {"private data size -32", privateSize (~std::uint64_t{0} - 31), Expect::ignored},
        {"private data size just too large", privateSize (largestPrivateSize + 1), Expect::ignored},
        {"private data size as large as fits", privateSize (largestPrivateSize), Expect::keptOrRestored},
        {"private data size huge", privateSize (0x7fffffffffffffffull), Expect::ignored},

        // The bank's own size is written for VST2 hosts; the wrapper does not read it.
        {"bank size 0", bankByteSize (0), Expect::restored},
        {"bank size -1", bankByteSize (0xffffffffu), Expect::restored},
        {"bank size huge", bankByteSize (0x7fffffffu), Expect::restored},

        {"identifier ending in a UTF-8 lead byte", [] (Bytes& b) { b.back() = 0xf4; },
         Expect::keptOrRestored},
        {"identifier cut after a UTF-8 lead byte, the chunk size made to fit",
         [chunk] (Bytes& b)
         {
             b[b.size() - 2] = 0xf0;
             b.pop_back();
             putBigEndian32 (b, StateLayout::chunkSizeAt, (std::uint32_t)chunk - 1);
         },
         Expect::keptOrRestored},
        {"bytes after the state", [] (Bytes& b) { b.insert (b.end(), 100, 0xff); }, Expect::restored},
        {"nothing but the identifier",
         [] (Bytes& b) { b = Bytes (b.end() - StateLayout::identifierSize, b.end()); }, Expect::ignored},
        {"nothing but the private data's size and the identifier",
         [] (Bytes& b)
         {
             b = Bytes (8, 0);
             append (b, "JUCEPrivateData");
         },
         Expect::ignored},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto damaged = good;
        c.damage (damaged);

        moveAway();
        restore (damaged);
        const auto after = values();

        EXPECT_EQ (invalidValuesIn (after), "");

        switch (c.expect)
        {
        case Expect::ignored:
            EXPECT_EQ (after, away);
            break;
        case Expect::restored:
            EXPECT_EQ (after, goodValues);
            break;
        case Expect::keptOrRestored:
            EXPECT_EQ (valuesNeitherKeptNorRestored (after), "");
            break;
        }
    }

    expectAGoodStateStillRestores();
}

TEST_F (DamagedState, PrivateDataWhoseCountsDoNotFitItsBytesIsIgnored)
{
    // JUCE's private data is a ValueTree: its type, a count of properties
    // (name, then a value: its size, a type byte, its bytes), a count of
    // children. Counts are written as a length byte and up to four bytes.
    const auto tree = [] (const Bytes& afterType)
    {
        Bytes bytes;
        append (bytes, "JUCEPrivateData");
        bytes.push_back (0);
        bytes.insert (bytes.end(), afterType.begin(), afterType.end());
        return bytes;
    };

    const auto bypassValue = [&tree] (const Bytes& value)
    {
        Bytes afterType{1, 1};
        append (afterType, "Bypass");
        afterType.push_back (0);
        afterType.insert (afterType.end(), value.begin(), value.end());
        afterType.push_back (0); // no children
        return tree (afterType);
    };

    Bytes deeplyNested;
    append (deeplyNested, "JUCEPrivateData");
    deeplyNested.push_back (0);

    for (int level = 0; level < 2000; ++level)
    {
        // no properties, one child of type "T"
        const std::uint8_t noPropertiesOneChildNamedT[]{0, 1, 1, 'T', 0};
        deeplyNested.insert (deeplyNested.end(), std::begin (noPropertiesOneChildNamedT),
                             std::end (noPropertiesOneChildNamedT));
    }

    const StateLayout layout (good);
    const Bytes asWritten (good.begin() + (std::ptrdiff_t)layout.privateDataStart,
                           good.begin() + (std::ptrdiff_t)layout.privateSizeAt);

    struct Case
    {
        const char* description;
        Bytes privateData;
        bool ignored;
        float bypass; // when restored
    };

    const Case cases[]{
        {"as JUCE writes it", asWritten, false, 1.0f},
        {"bypass off", bypassValue ({1, 1, 3}), false, 0.0f},
        {"bypass as a number", bypassValue ({1, 5, 1, 1, 0, 0, 0}), false, 1.0f},
        {"no properties", tree ({0, 0}), false, 0.0f},
        {"negative property count", tree ({0x81, 5}), false, 0.0f},
        {"property count beyond the bytes", tree ({4, 0xff, 0xff, 0xff, 0x7f}), true, 0.0f},
        {"child count beyond the bytes", tree ({0, 4, 0xff, 0xff, 0xff, 0x7f}), true, 0.0f},
        {"count that cannot be negated", tree ({0x84, 0, 0, 0, 0x80}), true, 0.0f},
        {"binary value larger than the bytes", bypassValue ({4, 0xff, 0xff, 0xff, 0x7f, 8}), true, 0.0f},
        {"array value with more items than bytes", bypassValue ({1, 2, 7, 4, 0xff, 0xff, 0xff, 0x7f}), true,
         0.0f},
        {"text value longer than the bytes", bypassValue ({4, 0xff, 0xff, 0xff, 0x7f, 5, 'x'}), false, 0.0f},
        {"children nested two thousand deep", deeplyNested, true, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        moveAway();
        restore (withPrivateData (good, c.privateData));
        const auto after = values();

        if (c.ignored)
        {
            EXPECT_EQ (after, away);
        }
        else
        {
            EXPECT_EQ (after, (std::vector<float>{goodValues[0], goodValues[1], goodValues[2], c.bypass}));
        }
    }

    expectAGoodStateStillRestores();
}

TEST_F (DamagedState, APresetFileWhoseFramingDoesNotFitIsIgnored)
{
    const auto preset = asPresetFile (good);
    const auto entryAt = presetEntryAt (preset);
    const auto listAt = entryAt - 8;

    struct Case
    {
        std::string description;
        std::function<void (Bytes&)> damage;
        bool ignored;
    };

    const std::vector<Case> cases{
        {"as written", [] (Bytes&) {}, false},
        {"list beyond the file", [&] (Bytes& b) { putLittleEndian (b, 40, b.size(), 4); }, true},
        {"list offset -1", [] (Bytes& b) { putLittleEndian (b, 40, 0xffffffffu, 4); }, true},
        {"list offset most negative", [] (Bytes& b) { putLittleEndian (b, 40, 0x80000000u, 4); }, true},
        {"list in the last bytes", [&] (Bytes& b) { putLittleEndian (b, 40, b.size() - 7, 4); }, true},
        {"entry count huge", [&] (Bytes& b) { putLittleEndian (b, listAt + 4, 0x7fffffffu, 4); }, false},
        {"chunk offset beyond the file",
         [&] (Bytes& b) { putLittleEndian (b, entryAt + 4, b.size() + 1, 8); }, true},
        {"chunk size just too large",
         [&] (Bytes& b) { putLittleEndian (b, entryAt + 12, b.size() - 48 + 1, 8); }, true},
        {"chunk offset and size wrapping around",
         [&] (Bytes& b)
         {
             putLittleEndian (b, entryAt + 4, ~std::uint64_t{0} - 7, 8);
             putLittleEndian (b, entryAt + 12, 16, 8);
         },
         true},
        {"chunk size -1", [&] (Bytes& b) { putLittleEndian (b, entryAt + 12, ~std::uint64_t{0}, 8); }, true},
        {"file cut before its list", [&] (Bytes& b) { b.resize (listAt + 3); }, true},
        {"file cut within its header", [] (Bytes& b) { b.resize (47); }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto damaged = preset;
        c.damage (damaged);

        moveAway();
        restore (damaged);
        EXPECT_EQ (values(), c.ignored ? away : goodValues);
    }

    expectAGoodStateStillRestores();
}

TEST_F (DamagedState, RandomByteChangesAnywhereNeverCrashAndLeaveOnlyValidValues)
{
    // Each case changes a few bytes of the good state at random places to
    // random values. Where no change falls inside the plug-in's own text, the
    // framing alone was damaged: each value is then kept or restored.
    constexpr std::int64_t seed = 20250117;
    constexpr int numCases = 12000;
    const StateLayout layout (good);
    int failures = 0;

    for (int caseIndex = 0; caseIndex < numCases && failures < 10; ++caseIndex)
    {
        juce::Random random (seed * 100003 + caseIndex);
        auto damaged = good;
        const auto numChanges = 1 + random.nextInt (caseIndex % 2 == 0 ? 2 : 8);
        std::ostringstream changes;
        bool textChanged = false;

        for (int i = 0; i < numChanges; ++i)
        {
            const auto at = (size_t)random.nextInt ((int)damaged.size());
            const auto value = (std::uint8_t)random.nextInt (256);
            changes << " [" << at << "]=" << (int)value;
            damaged[at] = value;
            textChanged = textChanged || (at >= layout.textStart && at < layout.textEnd);
        }

        moveAway();
        restore (damaged);
        const auto after = values();

        auto problem = invalidValuesIn (after);

        if (problem.empty() && !textChanged)
            problem = valuesNeitherKeptNorRestored (after);

        if (!problem.empty())
        {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ", case " << caseIndex << ", changes" << changes.str() << ": "
                          << problem;
        }

        if (caseIndex % 1000 == 999)
        {
            moveAway();
            restore (good);
            ASSERT_EQ (values(), goodValues) << "a good state no longer restores after case " << caseIndex;
        }
    }

    expectAGoodStateStillRestores();
}

//==============================================================================
namespace
{
/** Loads the module and restores a state whose own chunk holds the text, the
    way a host restores a project: through IComponent::setState, and through
    brevolta-host --load-state. All of it runs on the calling thread, which is
    made the host's message thread. The state must be ignored, or, when
    applies, give the distance that it holds and nothing else. Returns what
    went wrong, if anything. */
std::string restoreTextThroughTheModule (const std::string& text, bool applies = false)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    juce::String error;
    auto plugin = HostedPlugin::load (juce::File (BREVOLTA_VST3_MODULE_PATH), sampleRateHz, blockSizeSamples,
                                      error);

    if (plugin == nullptr)
        return error.toStdString();

    std::ostringstream problems;
    auto& parameters = plugin->getInstance().getParameters();
    const auto good = toBytes (plugin->getComponentState());
    const auto hostile = withPluginChunk (good, pluginChunkFromText (text));

    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (0.9f);

    plugin->setComponentState (toBlock (hostile));

    for (auto* parameter : parameters)
        if (parameter->getParameterIndex() < 3 &&
            (parameter->getValue() != 0.9f) != (applies && parameter->getParameterIndex() == 0))
            problems << "IComponent::setState: " << parameter->getName (32) << " became " << parameter->getValue()
                     << "; ";

    const auto distanceAfter = juce::String (parameters[0]->getValue(), 6);

    // A good state still restores afterwards.
    plugin->setComponentState (toBlock (good));

    if (parameters[0]->getValue() == 0.9f)
        problems << "a good state no longer restores; ";

    const auto defaultDistance = juce::String (parameters[0]->getDefaultValue(), 6);
    plugin.reset();

    const auto stateFile = juce::File::createTempFile ("state");

    if (!writeHostStateFile (stateFile, hostile))
        return problems.str() + "cannot write " + stateFile.getFullPathName().toStdString();

    std::ostringstream out, err;
    const auto exitCode = HostCommandLine::run ({BREVOLTA_VST3_MODULE_PATH, "--load-state",
                                                 stateFile.getFullPathName(), "--info"},
                                                out, err);
    stateFile.deleteFile();

    // The distance's line reads its default, then its value: the default, or
    // what the state holds.
    const auto distanceLine = "\"Distance\"  " + defaultDistance + "  " + (applies ? distanceAfter : defaultDistance);

    if (exitCode != 0 || out.str().find (distanceLine.toStdString()) == std::string::npos)
        problems << "--load-state: exit code " << exitCode << ", " << out.str() << err.str();

    return problems.str();
}

/** About 16 000 levels of nesting hidden in a trick, as many as a state's
    64 KiB of text holds. */
std::string hidden (const std::string& piece)
{
    std::string text;

    for (int level = 0; level < 16000 && text.size() + piece.size() <= 60000; ++level)
        text += piece;

    return text;
}
} // namespace

TEST (HostileState, StatesWithADtdOrDeepNestingAreIgnoredByTheModuleOnAHostsSmallStack)
{
    // A restore that overflows the stack ends the process: each case runs in
    // a child process of its own, on a thread with a host's small stack.
    testing::FLAGS_gtest_death_test_style = "threadsafe";

    const auto entityLoop = std::string ("<!DOCTYPE Root [<!ENTITY loop \"1&loop;\">]>");
    const auto opening = std::string ("<Root version=\"2\" id=\"Brv001\" distance=\"5.0\" gain=\"2.0\">");

    std::string opened;

    for (int i = 0; i < 21000; ++i)
        opened += "<a>";

    struct Case
    {
        const char* what;
        std::string text;
        bool applies = false;
    };

    const auto state = std::string ("<Root version=\"2\" id=\"Brv001\" distance=\"5\"");
    const auto nul = std::string (1, '\0');

    const Case cases[] = {
        // Texts that hung JUCE's parser, overflowed its stack with nesting
        // hidden from the check in front of it, or made it read past the text.
        {"an instruction inside the element", state + "><?x?>y</Root>", true},
        {"a quote inside a tag", state + "><a \"" + hidden ("<b>")},
        {"an apostrophe inside a tag", state + ">" + hidden ("<a'>")},
        {"an instruction inside a tag", state + ">" + hidden ("<a<?/>?>>")},
        {"a comment inside a tag", state + ">" + hidden ("<a <!--/>-->>")},
        {"a comment before a tag's name", state + ">" + hidden ("<<!--/>-->a>")},
        {"an ampersand before a comment", state + ">&<!--;" + hidden ("<b>") + "-->"},
        {"an ampersand before an instruction", state + ">&<?;" + hidden ("<b>") + "?>"},
        {"an ampersand inside an attribute", state + " x=\"&\";\">" + hidden ("<b>")},
        {"text ending inside a character reference", state + ">&#x"},
        {"an attribute ending inside a character reference", state + " gain=\"&#x"},
        {"a NUL byte after a reference, the rest whole", state + " gain=\"&#x" + nul + "\"/>"},
        {"a whole state before a NUL byte", state + "/>" + nul + "<junk", true},

        {"a self-referring entity in a value",
         entityLoop +
             "<Root version=\"2\" id=\"Brv001\" distance=\"&loop;\" usUnits=\"0\" distanceAtt=\"3\" gain=\"2\"/>"},
        {"a self-referring entity in the element's text", entityLoop + opening + "&loop;</Root>"},
        {"an entity that only names a value",
         "<!DOCTYPE Root [<!ENTITY d \"5.0\">]><Root version=\"2\" id=\"Brv001\" distance=\"&d;\"/>"},
        {"21 000 levels opened within 64 KiB", opening + opened},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EXIT (
            {
                // A restore that never returns would hold the host for ever.
                std::thread ([] {
                    std::this_thread::sleep_for (std::chrono::seconds (60));
                    exitWithProblems ("still restoring after 60 s");
                }).detach();

                std::string problems;

                if (!runOnThreadWithStack (hostThreadStackBytes,
                                           [&] { problems = restoreTextThroughTheModule (c.text, c.applies); }))
                    problems = "no thread with a small stack";

                exitWithProblems (problems);
            },
            testing::ExitedWithCode (0), "");
    }
}
