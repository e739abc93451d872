// The built Brevolta.vst3 in a host that does what hosts should not but some
// do: blocks longer than it prepared for, a prepare for an absurd block size,
// a state stream far larger than any state, parameter texts asked for values
// outside 0 to 1. None of it may crash the module or hold the host; every
// sample of a long block is processed.

#include "DirectRender.h"
#include "HostCommandLine.h"
#include "HostProcess.h"
#include "HostedPlugin.h"
#include "TestSignal.h"
#include "WavFile.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
constexpr double sampleRateHz = 48000.0;

std::unique_ptr<HostedPlugin> loadPlugin()
{
    juce::String error;
    auto plugin = HostedPlugin::load (juce::File (BREVOLTA_VST3_MODULE_PATH), sampleRateHz, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** The processor itself (not through the module), prepared and fed as a host
    would: it processes a block longer than prepared in prepared-size pieces. */
juce::AudioBuffer<float> renderDirectly (juce::AudioBuffer<float> audio, int preparedBlockSize, int blockSize,
                                         float distance)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->getParameters()[0]->setValueNotifyingHost (distance);
    renderInBlocks (*processor, audio, sampleRateHz, preparedBlockSize, blockSize);
    return audio;
}

juce::AudioBuffer<float> renderHosted (const juce::AudioBuffer<float>& input, int preparedBlockSize,
                                       int blockSize, float distance)
{
    auto audio = input;
    const auto plugin = loadPlugin();

    if (plugin == nullptr || !plugin->setParameter ("D", distance) ||
        !plugin->render (audio, sampleRateHz, blockSize, preparedBlockSize))
        ADD_FAILURE() << "could not render through the module";

    return audio;
}

/** The first sample where two buffers differ by more than the tolerance, as
    text; empty when there is none. */
std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                             float tolerance = 0.0f)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return "different sizes";

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (!(std::abs (a.getSample (c, i) - b.getSample (c, i)) <= tolerance))
                return "channel " + std::to_string (c) + ", sample " + std::to_string (i) + ": " +
                       std::to_string (a.getSample (c, i)) + " vs " + std::to_string (b.getSample (c, i));

    return {};
}
} // namespace

//==============================================================================
TEST (HostileHost, BlocksLongerThanPreparedAreProcessedWholeAsPreparedSizePieces)
{
    struct Case
    {
        int prepared, block;
    };

    const auto input = TestSignal::create (sampleRateHz);

    for (const auto c : {Case{512, 1024}, Case{512, 4800}, Case{64, 4096}})
    {
        SCOPED_TRACE ("prepared for " + std::to_string (c.prepared) + ", blocks of " + std::to_string (c.block));

        // With a glide, to show that every piece meets the values the
        // processor itself would give it.
        const auto hosted = renderHosted (input, c.prepared, c.block, 0.8f);
        EXPECT_EQ (firstDifference (hosted, renderDirectly (input, c.prepared, c.block, 0.8f)), "");

        // At rest, the same audio as from prepared-size blocks: no sample lost
        // or moved (the pieces' boundaries differ, so within rounding).
        const auto atRest = renderHosted (input, c.prepared, c.block, 0.5036270022392273f);
        const auto inPreparedBlocks = renderHosted (input, c.prepared, c.prepared, 0.5036270022392273f);
        EXPECT_EQ (firstDifference (atRest, inPreparedBlocks, 1.0e-6f), "");
        EXPECT_GT (atRest.getMagnitude (0, atRest.getNumSamples()), 0.01f);
    }
}

TEST (HostileHost, TheHostCommandSendsBlocksLongerThanItPreparedFor)
{
    const auto wav = juce::File::createTempFile (".wav");
    std::ostringstream out, err;
    const auto status = HostCommandLine::run ({juce::String (BREVOLTA_VST3_MODULE_PATH), "--prepared-block", "512",
                                               "--block", "4800", "--test-signal", "--out", wav.getFullPathName()},
                                              out, err);
    ASSERT_EQ (status, 0) << err.str();
    EXPECT_NE (out.str().find ("in blocks of 4800 samples (prepared for 512)"), std::string::npos) << out.str();

    juce::AudioBuffer<float> rendered;
    double renderedRateHz = 0.0;
    ASSERT_TRUE (WavFile::read (wav, rendered, renderedRateHz));
    wav.deleteFile();

    const auto input = TestSignal::create (sampleRateHz);
    const auto expected = renderDirectly (input, 512, 4800, 0.5036270022392273f);
    EXPECT_EQ (firstDifference (rendered, expected, 2.0f / 8388608.0f), "");
}

TEST (HostileHost, APrepareForAnAbsurdBlockSizeStillFiltersEveryBlock)
{
    const auto input = TestSignal::create (sampleRateHz);

    for (const auto block : {512, 100000})
    {
        SCOPED_TRACE ("prepared for INT_MAX, blocks of " + std::to_string (block));
        const auto hosted = renderHosted (input, INT_MAX, block, 0.8f);

        EXPECT_EQ (firstDifference (hosted, renderDirectly (input, INT_MAX, block, 0.8f)), "");
        EXPECT_NE (firstDifference (hosted, input, 1.0e-3f), "") << "the audio was not filtered";

        // At rest, as from a sensible prepare (within rounding).
        EXPECT_EQ (firstDifference (renderHosted (input, INT_MAX, block, 0.5036270022392273f),
                                    renderHosted (input, 512, 512, 0.5036270022392273f), 1.0e-6f),
                   "");
    }
}

//==============================================================================
namespace
{
/** A state stream as a host hands it over: the given bytes, then as many
    filler bytes as make up its length, made as they are read (a stream of
    2 GB takes no memory). It reports its size, a wrong size or none. Counts
    the bytes it hands out. */
class StateStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    StateStream (std::vector<char> startBytes, Steinberg::int64 totalLength,
                 std::optional<Steinberg::int64> reportedSize)
        : start (std::move (startBytes)), length (totalLength), sizeToReport (reportedSize)
    {
    }

    Steinberg::int64 bytesHandedOut = 0;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;

        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IBStream_iid))
        {
            addRef();
            *object = static_cast<IBStream*> (this);
            return kResultOk;
        }

        if (sizeToReport.has_value() && FUnknownPrivate::iidEqual (iid, ISizeableStream_iid))
        {
            addRef();
            *object = static_cast<ISizeableStream*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    // Lives on the test's stack: counted, never deleted.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override
    {
        const auto n = (Steinberg::int32)std::max<Steinberg::int64> (
            0, std::min<Steinberg::int64> (numBytes, length - position));
        auto* out = static_cast<char*> (buffer);

        for (Steinberg::int32 i = 0; i < n; ++i, ++position)
            out[i] = position < (Steinberg::int64)start.size() ? start[(size_t)position] : 'x';

        bytesHandedOut += n;

        if (numBytesRead != nullptr)
            *numBytesRead = n;

        return n > 0 || numBytes == 0 ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode,
                                        Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : length;
        position = std::clamp<Steinberg::int64> (base + pos, 0, length);

        if (result != nullptr)
            *result = position;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = sizeToReport.value_or (0);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kResultFalse; }

private:
    std::vector<char> start;
    Steinberg::int64 length, position = 0;
    std::optional<Steinberg::int64> sizeToReport;
    Steinberg::uint32 references = 1;
};

Steinberg::Vst::IComponent* componentOf (HostedPlugin& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getInstance().getExtensions (visitor);
    return visitor.component;
}

std::vector<char> bytesOf (const juce::MemoryBlock& block)
{
    return std::vector<char> (block.begin(), block.end());
}

/** The component state with the plug-in's own chunk replaced by this one and
    the VST2-compatible framing's sizes made to fit: the "VstW" header (16
    bytes), the "CcnK" bank (160 bytes, its chunk size last), then the chunk
    followed by JUCE's private data. */
std::vector<char> withPluginChunk (const std::vector<char>& state, const juce::MemoryBlock& chunk)
{
    constexpr size_t bankByteSizeAt = 20, chunkSizeAt = 172, chunkStart = 176;
    const auto oldTextLength = juce::ByteOrder::littleEndianInt (state.data() + chunkStart + 4);

    std::vector<char> result (state.begin(), state.begin() + chunkStart);
    result.insert (result.end(), chunk.begin(), chunk.end());
    result.insert (result.end(), state.begin() + (std::ptrdiff_t) (chunkStart + 9 + oldTextLength), state.end());

    const auto putBigEndian = [&result] (size_t at, juce::uint32 value)
    {
        for (size_t i = 0; i < 4; ++i)
            result[at + i] = (char)(value >> (8 * (3 - i)));
    };

    const auto chunkSize = (juce::uint32) (result.size() - chunkStart);
    putBigEndian (chunkSizeAt, chunkSize);
    putBigEndian (bankByteSizeAt, 160 - 8 + chunkSize);
    return result;
}
} // namespace

TEST (HostileHost, AStateStreamFarLargerThanAnyStateIsRefusedWithoutBeingReadWhole)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    ASSERT_TRUE (plugin->setParameter ("D", 0.3f));
    const auto before = plugin->getComponentState();

    struct Case
    {
        const char* what;
        Steinberg::int64 length;
        std::optional<Steinberg::int64> reportedSize;
    };

    constexpr Steinberg::int64 megabyte = 1000 * 1000;
    const Case cases[] = {
        {"300 MB, its size reported", 300 * megabyte, 300 * megabyte},
        {"300 MB, no size", 300 * megabyte, std::nullopt},
        {"300 MB, a wrong size", 300 * megabyte, Steinberg::int64 (1) << 40},
        {"2 GB, no size", INT_MAX, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StateStream stream ({}, c.length, c.reportedSize);

        EXPECT_NE (component->setState (&stream), Steinberg::kResultOk);
        EXPECT_LE (stream.bytesHandedOut, 1024 * 1024 + 4096);
        EXPECT_EQ (plugin->getComponentState(), before);
    }
}

TEST (HostileHost, EveryRealStateStillLoadsFromAStream)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    // A saved state, and the same values in a chunk whose text is nearly as
    // long as the plug-in reads (64 KiB), padded by an attribute it ignores.
    ASSERT_TRUE (plugin->setParameter ("D", 0.7f));
    ASSERT_TRUE (plugin->setParameter ("G", 0.2f));
    const auto saved = bytesOf (plugin->getComponentState());

    juce::XmlElement root ("Root");
    root.setAttribute ("version", 2);
    root.setAttribute ("id", "Brv001");
    root.setAttribute ("distance", 33.0);
    root.setAttribute ("distanceAtt", 6.0);
    root.setAttribute ("gain", 0.5);
    root.setAttribute ("padding", juce::String::repeatedString ("p", 60000));
    juce::MemoryBlock paddedChunk;
    juce::AudioProcessor::copyXmlToBinary (root, paddedChunk);
    root.removeAttribute ("padding");
    juce::MemoryBlock plainChunk;
    juce::AudioProcessor::copyXmlToBinary (root, plainChunk);

    const auto padded = withPluginChunk (saved, paddedChunk);
    ASSERT_GT (padded.size(), 60000u);

    struct Case
    {
        const char* what;
        std::vector<char> state;
        bool reportsSize;
        std::vector<char> expected; // the component state after loading it
    };

    // What the plug-in holds after the same values without the padding.
    const auto plain = withPluginChunk (saved, plainChunk);
    plugin->setComponentState (juce::MemoryBlock (plain.data(), plain.size()));
    const auto paddedValues = bytesOf (plugin->getComponentState());
    ASSERT_NE (paddedValues, saved);

    const Case cases[] = {
        {"a saved state, its size reported", saved, true, saved},
        {"a saved state, no size", saved, false, saved},
        {"a chunk with 60 KB of text, its size reported", padded, true, paddedValues},
        {"a chunk with 60 KB of text, no size", padded, false, paddedValues},
    };

    // The host learns nothing of a state handed to the component directly, so
    // each move away takes a value it has not set before.
    float away = 0.1f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (plugin->setParameter ("D", away += 0.01f));
        ASSERT_NE (bytesOf (plugin->getComponentState()), c.expected);

        StateStream stream (c.state, (Steinberg::int64)c.state.size(),
                            c.reportsSize ? std::optional<Steinberg::int64> (c.state.size()) : std::nullopt);
        EXPECT_EQ (component->setState (&stream), Steinberg::kResultOk);
        EXPECT_EQ (bytesOf (plugin->getComponentState()), c.expected);
    }
}

//==============================================================================
TEST (HostileHost, ParameterTextsForValuesOutsideZeroToOneAreThoseOfTheClampedValue)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto notANumber = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    for (const auto* id : {"D", "DA", "G"})
    {
        SCOPED_TRACE (id);
        auto* parameter = plugin->findParameter (id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (0.4f);

        struct Case
        {
            float value;
            juce::String expected;
        };

        const Case cases[] = {
            {2.0f, parameter->getText (1.0f, 128)},     {1.0e30f, parameter->getText (1.0f, 128)},
            {infinity, parameter->getText (1.0f, 128)}, {-0.5f, parameter->getText (0.0f, 128)},
            {-1.0e-45f, parameter->getText (0.0f, 128)}, {-infinity, parameter->getText (0.0f, 128)},
            // The parameter ignores a NaN and keeps its value: its text is that value's.
            {notANumber, parameter->getCurrentValueAsText()},
        };

        for (const auto& c : cases)
        {
            const auto text = parameter->getText (c.value, 128);
            EXPECT_EQ (text, c.expected) << c.value;
            EXPECT_FALSE (text.containsIgnoreCase ("nan")) << c.value;
        }
    }
}

//==============================================================================
TEST (HostileHost, SettingsFilesThatOnceHungOrCrashedEveryInstanceLetTheHostRunWithTheirUnits)
{
    // Every instance reads the per-user settings file as it is created, so a
    // file that hangs or crashes the reader keeps every project with the
    // plug-in from opening, and every host that scans plug-ins from running.
    // brevolta-host runs with a home of its own holding the file.
    using namespace std::string_literals;

    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>";
    const std::string metric = "<VALUE name=\"units\" val=\"metric\"/>";
    auto hidden = [] (const std::string& piece)
    {
        std::string text;

        for (int level = 0; level < 16000 && text.size() + piece.size() <= 60000; ++level)
            text += piece;

        return text;
    };

    struct Case
    {
        const char* what;
        std::string file;
        bool metric;
        const char* keptInTheFile; // after the host has gone; empty: nothing to look for
    };

    const Case cases[] = {
        {"a plain file", header + metric + "</PROPERTIES>", true, ""},
        {"an instruction inside the file's element", header + "<?x?>y" + metric + "</PROPERTIES>", true, ""},
        {"an instruction and no units", header + "<?x?>y</PROPERTIES>", false, ""},
        {"a value that is XML with an element after text",
         header + metric + "<VALUE name=\"d\"><a>x<b><c/></b></a></VALUE></PROPERTIES>", true, "<a>x<b><c/></b></a>"},
        {"a quote inside a tag", header + metric + "<a \"" + hidden ("<b>"), false, ""},
        {"an instruction inside a tag", header + metric + hidden ("<a<?/>?>>"), false, ""},
        {"an ampersand before a comment", header + metric + "&<!--;" + hidden ("<b>") + "-->", false, ""},
        {"text ending inside a character reference", header + metric + "<a>&#x", false, ""},
        {"a value ending inside a character reference", header + "<VALUE name=\"units\" val=\"&#x", false, ""},
        {"a NUL byte after a reference, the units after it",
         header + "<VALUE name=\"a\" val=\"&#x" + "\0"s + "\"/>" + metric + "</PROPERTIES>", false, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto home = juce::File::createTempFile ("home");
        ASSERT_TRUE (home.createDirectory());
        const auto settings = home.getChildFile (".config/Quorvane/Brevolta/Brevolta.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithData (c.file.data(), c.file.size()));

        std::string distanceLine;

        {
            HostProcess host (juce::File (BREVOLTA_HOST_PROGRAM_PATH), {BREVOLTA_VST3_MODULE_PATH, "--info"}, home);
            ASSERT_TRUE (host.isRunning());

            juce::String line;

            while (host.readLine (line, 30000))
                if (line.contains ("\"Distance\""))
                    distanceLine = line.toStdString();

            EXPECT_EQ (host.finish (30000), 0);
        }

        EXPECT_NE (distanceLine.find (c.metric ? " m" : " ft"), std::string::npos) << distanceLine;

        // The instances' saves leave a file that reads back with the units it
        // was saved with, and keep what they could read.
        const auto saved = settings.loadFileAsString().toStdString();
        EXPECT_NE (saved.find (c.metric ? "val=\"metric\"" : "val=\"imperial\""), std::string::npos) << saved;
        EXPECT_NE (saved.find (c.keptInTheFile), std::string::npos) << saved;
        EXPECT_EQ (saved.find ("\0"s), std::string::npos);
        home.deleteRecursively();
    }
}
