/*
 * Tests QvBrevoltaAudioProcessor the way a host drives it, each test building fresh instances on a
 * FakeHostEnvironment and a temporary settings folder. They cover the defaults and plug-in
 * identity, the delayed one-time parameter announcement, and the filtering: a 256-sample delay,
 * output level, channel limits and metering. They also check that bad or failed prepares fall back
 * to exact pass-through with no allocation in processBlock, and cover host-specific re-preparing
 * and offline value jumps. The last tests cover the units setting read from and written to the
 * settings file. The fixture's environment is shared by every processor of a test, so cases set
 * its fields before each makeProcessor call.
 */
#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>

using namespace brevolta;

namespace
{
class ProcessorTest : public ::testing::Test
{
protected:
    TemporaryFolder settings;
    FakeHostEnvironment environment;

    // The new processor takes environment for host facts and time, and the folder for its settings
    // file, so anything set on either beforehand steers the instance.
    std::unique_ptr<QvBrevoltaAudioProcessor> makeProcessor()
    {
        return std::make_unique<QvBrevoltaAudioProcessor> (environment, settings.get());
    }
};

/** Records the change gestures and processor-changed notices a host would see. */
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    // Entries are kept in arrival order, so a test can check both the begin/end pairing and the
    // parameter order.
    std::vector<std::pair<int, bool>> gestures; // parameter index, begin
    std::vector<ChangeDetails> changes;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes.push_back (details);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestures.emplace_back (index, true);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestures.emplace_back (index, false);
    }
};

// Returns the position of the first sample with the largest absolute value; std::max_element keeps
// the earliest on ties, and an empty range gives 0.
int indexOfLargestMagnitude (const float* samples, int numSamples)
{
    return (int)(std::max_element (samples, samples + numSamples,
                                   [] (float a, float b) { return std::abs (a) < std::abs (b); }) -
                 samples);
}

// Compares channel of a with otherChannel of b exactly, sample for sample, and stops at the first
// mismatch; passing one buffer twice compares two of its channels.
void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                        int otherChannel)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (auto i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (channel, i), b.getSample (otherChannel, i)) << "sample " << i;
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, ANewInstanceHoldsTheDefaultsThroughSinglePrecision)
{
    const auto processor = makeProcessor();
    const auto& distance = processor->getParameterSet().distance();
    const auto& attenuation = processor->getParameterSet().distanceAttenuation();
    const auto& gain = processor->getParameterSet().gain();

    // Exact comparisons: the normalised values are float values widened to double, and the model
    // values are what those floats map back to, which is why gain lands just above 1.0 rather than
    // on it.
    EXPECT_EQ (distance.getNormalised(), 0.5036270022392273);
    EXPECT_EQ (attenuation.getNormalised(), 0.28867512941360474);
    EXPECT_EQ (gain.getNormalised(), 0.5623348355293274);
    EXPECT_DOUBLE_EQ (distance.getModel().value.load(), 27.4320011138916);
    EXPECT_DOUBLE_EQ (attenuation.getModel().value.load(), 1.5);
    EXPECT_DOUBLE_EQ (gain.getModel().value.load(), 1.000000238418579);

    const auto& parameters = processor->getParameters();
    // The host sees the parameters in this order, and indices 0, 1 and 2 are also the ones the
    // gesture test expects.
    ASSERT_EQ (parameters.size(), 3);
    EXPECT_EQ (parameters[0], &distance.getParameter());
    EXPECT_EQ (parameters[1], &attenuation.getParameter());
    EXPECT_EQ (parameters[2], &gain.getParameter());
    EXPECT_EQ (distance.getParameter().getParameterID(), "D");
    EXPECT_EQ (attenuation.getParameter().getParameterID(), "DA");
    EXPECT_EQ (gain.getParameter().getParameterID(), "G");
    EXPECT_EQ (attenuation.getParameter().getName (4), "Distance Att");
    EXPECT_EQ (gain.getParameter().getCurrentValueAsText(), "0.0 dB");

    EXPECT_EQ (processor->getName(), "Brevolta");
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // No update check has reported yet; setUpdateCheckResult sets both flags, as the last test
    // shows.
    EXPECT_FALSE (processor->isUpdateCheckDone());
    EXPECT_FALSE (processor->isUpdateAvailable());
}

TEST_F (ProcessorTest, ThePluginEntryPointMakesAProcessor)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<QvBrevoltaAudioProcessor*> (processor.get()), nullptr);
}

TEST (PluginIdentity, IsTheOneTheWrappersPublish)
{
    auto fourCharacters = [] (const char* code)
    {
        // Packs four characters into one int, the first in the top byte, so that the
        // four-character code macros can be compared as integers.
        return (int)((unsigned)code[0] << 24 | (unsigned)code[1] << 16 | (unsigned)code[2] << 8 |
                     (unsigned)code[3]);
    };

    EXPECT_STREQ (JucePlugin_Name, "Brevolta");
    EXPECT_STREQ (JucePlugin_Desc, "Brevoltanix");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Quorvane");
    EXPECT_EQ (JucePlugin_ManufacturerCode, fourCharacters ("Qvrn"));
    EXPECT_EQ (JucePlugin_PluginCode, fourCharacters ("QVBr"));
    EXPECT_STREQ (JucePlugin_VersionString, "1.0.2");
    EXPECT_EQ (JucePlugin_VersionCode, 0x00010002);
    EXPECT_STREQ (JucePlugin_Vst3Category, "Fx|EQ|Filter");
    EXPECT_EQ (JUCE_VST3_CAN_REPLACE_VST2, 1);
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 0);
}

TEST_F (ProcessorTest, EachParameterIsAnnouncedOnceWithAnEmptyGesture)
{
    const auto processor = makeProcessor();
    HostRecorder host;
    processor->addListener (&host);

    const auto created = juce::Time::getMillisecondCounterHiRes();
    // Waits for six gesture events, a begin and an end for each of the three parameters, then
    // requires at least 150 ms since creation, so the announcement must come from a delayed
    // message and not from the constructor.
    ASSERT_TRUE (pumpMessagesUntil ([&host] { return host.gestures.size() >= 6; }, 10000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - created, 150.0);

    // Another 300 ms of pumping would turn a repeated announcement into extra entries in gestures.
    pumpMessages (300); // once only

    const std::vector<std::pair<int, bool>> expected = {{0, true},  {0, false}, {1, true},
                                                        {1, false}, {2, true},  {2, false}};
    // Each parameter's gesture ends before the next one begins, in index order.
    EXPECT_EQ (host.gestures, expected);
    processor->removeListener (&host);
}

TEST_F (ProcessorTest, AnInstanceClosedBeforeItsAnnouncementNeverAnnounces)
{
    // Each instance is destroyed right away, before its delayed announcement could fire.
    for (auto i = 0; i < 20; ++i)
        makeProcessor().reset();

    pumpMessages (300); // a stale timer must not call into a destroyed processor
    SUCCEED();
}

//==============================================================================
TEST_F (ProcessorTest, AnImpulseComesOutAfter256Samples)
{
    const auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 1024);
    // A unit impulse at sample 0 of one 1024-sample block on both channels.
    auto buffer = makeBuffer (2, 1024, [] (int i) { return i == 0 ? 1.0 : 0.0; });

    processInBlocks (*processor, buffer, 1024);

    // The peak must land at index 256 on each channel, a 256-sample delay even though
    // getLatencySamples reports 0 in the first test.
    for (auto channel = 0; channel < 2; ++channel)
        EXPECT_EQ (indexOfLargestMagnitude (buffer.getReadPointer (channel), 1024), 256);
}

TEST_F (ProcessorTest, ASteadyInputComesOutAtTheDefaultAttenuation)
{
    const auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    auto buffer = makeBuffer (2, 4096, [] (int) { return 1.0; });

    processInBlocks (*processor, buffer, 512);

    // Starting at 512 skips the delay and the settling, so only the steady level is checked,
    // against a fixed value to within 1e-6.
    for (auto i = 512; i < 4096; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.438193481, 1e-6) << "sample " << i;
}

TEST_F (ProcessorTest, EighteenChannelsAreAllFilteredButOnlySixteenMetered)
{
    const auto processor = makeProcessor();
    // Eighteen discrete channels are two more than the 16 metering slots of PeakMeterBank.
    const auto channels = juce::AudioChannelSet::discreteChannels (18);
    ASSERT_TRUE (processor->setBusesLayout (makeLayout (channels, channels)));
    processor->prepareToPlay (48000.0, 512);

    auto buffer = makeBuffer (18, 512, [] (int) { return 0.5; });
    processInBlocks (*processor, buffer, 512);

    for (auto channel = 0; channel < 18; ++channel)
    {
        SCOPED_TRACE (channel);
        // Sample 0 is silent because no input has yet come through the 256-sample delay.
        EXPECT_NEAR (buffer.getSample (channel, 0), 0.0f, 1e-6); // delayed, so filtered
        // Comparing the buffer with itself requires every channel, 16 and 17 included, to match
        // channel 0 exactly, so all are filtered alike.
        expectSameSamples (buffer, buffer, 0, channel);
        const auto peak = processor->readAndResetPeak (channel);
        // Channels 0 to 15 meter the block's output peak, 16 and 17 read 0, and the second read
        // reads 0 for every channel because the first one reset it.
        if (channel < 16)
            EXPECT_NEAR (peak, buffer.getMagnitude (channel, 0, 512), 1e-6);
        else
            EXPECT_EQ (peak, 0.0);
        EXPECT_EQ (processor->readAndResetPeak (channel), 0.0);
    }
}

TEST_F (ProcessorTest, AcceptsExactlyTheLayoutsWithAsManyOutputsAsInputs)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };

    // The rule is equal channel counts, not equal sets: 5.1 to 6.0 has six channels on each side
    // and is accepted, and disabled to disabled, zero each, is accepted too.
    const Case cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::create5point1(), Set::create5point1(), true},
        {Set::create5point1(), Set::create6point0(), true},
        {Set::disabled(), Set::disabled(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::disabled(), false},
    };

    const auto processor = makeProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.getDescription() + " to " + c.output.getDescription()).toStdString());
        EXPECT_EQ (processor->checkBusesLayoutSupported (makeLayout (c.input, c.output)), c.accepted);
    }
}

TEST_F (ProcessorTest, MidiPassesUntouched)
{
    const auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // A note at sample offset 3 must come out of processBlock still in the buffer and still at
    // offset 3.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

    processor->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ ((*midi.begin()).samplePosition, 3);
}

//==============================================================================
TEST_F (ProcessorTest, UnusablePreparesLeaveTheAudioUntouched)
{
    struct Case
    {
        const char* what;
        bool prepare;
        double sampleRate;
        int blockSize;
    };

    // Each case leaves the processor unprepared or prepares it with an unusable rate or block
    // size, including a rate too large for an int.
    const Case cases[] = {
        {"no prepare at all", false, 0.0, 0},       {"rate and block size 0", true, 0.0, 0},
        {"block size 0", true, 44100.0, 0},         {"rate 0", true, 0.0, 512},
        {"rate not a number", true, NAN, 512},      {"negative rate", true, -48000.0, 512},
        {"negative block size", true, 48000.0, -1}, {"rate beyond int", true, 1e12, 512},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto processor = makeProcessor();
        if (c.prepare)
            processor->prepareToPlay (c.sampleRate, c.blockSize);

        const auto input = makeBuffer (2, 700, [] (int i) { return std::sin (0.1 * i); });
        auto buffer = input;
        juce::MidiBuffer midi;
        {
            // processBlock must make no heap allocation even when it falls back to pass-through.
            ScopedAllocationCounter allocations;
            processor->processBlock (buffer, midi);
            EXPECT_EQ (allocations.getCount(), 0);
        }

        // Exact equality: every unusable state must pass the audio through bit for bit.
        expectSameSamples (buffer, input, 0, 0);
        expectSameSamples (buffer, input, 1, 1);
    }
}

TEST_F (ProcessorTest, APrepareForAnAbsurdBlockSizeFiltersAsTheLongestPreparedBlockDoes)
{
    // INT_MAX samples would be 16 GB of doubles: the processor is sized for
    // 65536 and takes longer blocks in pieces of that length.
    const auto input = makeBuffer (2, 70000, [] (int i) { return std::sin (0.05 * i) + (i % 97 == 0 ? 1.0 : 0.0); });

    // Builds a processor prepared for the given block size and runs all 70000 samples through it
    // as a single host block.
    auto runWith = [&] (int preparedBlockSize)
    {
        const auto processor = makeProcessor();
        EXPECT_NO_THROW (processor->prepareToPlay (48000.0, preparedBlockSize));
        // So that values glide.
        processor->getParameterSet().distance().getParameter().setValueNotifyingHost (0.2f);
        auto buffer = input;
        ScopedAllocationCounter allocations;
        processInBlocks (*processor, buffer, input.getNumSamples());
        EXPECT_EQ (allocations.getCount(), 0);
        return buffer;
    };

    // An INT_MAX prepare must give exactly the output of a 65536 prepare, so in both runs the
    // 70000-sample block is split the same way, 65536 then 4464.
    const auto absurd = runWith (std::numeric_limits<int>::max());
    const auto longest = runWith (65536);

    expectSameSamples (absurd, longest, 0, 0);
    expectSameSamples (absurd, longest, 1, 1);
    // Rules out both runs passing audio through unchanged, which would also make them equal.
    EXPECT_NE (absurd.getSample (0, 1000), input.getSample (0, 1000));
}

TEST_F (ProcessorTest, APrepareThatCannotGetItsMemoryLeavesTheAudioPassingThrough)
{
    const auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);

    {
        // The work buffer alone needs 32 KiB.
        ScopedAllocationLimit outOfMemory (1024);
        // Under a 1024-byte allocation limit this second prepare must not throw; afterwards the
        // processor must not filter with the state left by the first prepare.
        EXPECT_NO_THROW (processor->prepareToPlay (48000.0, 4096));
    }

    const auto input = makeBuffer (2, 3000, [] (int i) { return std::sin (0.1 * i); });
    auto buffer = input;
    {
        ScopedAllocationCounter allocations;
        // With the failed prepare, 700-sample blocks must come out exactly as they went in, with
        // no allocation.
        processInBlocks (*processor, buffer, 700);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    expectSameSamples (buffer, input, 0, 0);
    expectSameSamples (buffer, input, 1, 1);

    // A prepare that gets its memory filters again.
    processor->prepareToPlay (48000.0, 4096);
    processInBlocks (*processor, buffer, 700);
    // Sample 1000 differing from the input shows that filtering has resumed.
    EXPECT_NE (buffer.getSample (0, 1000), input.getSample (0, 1000));
}

TEST_F (ProcessorTest, ABlockLongerThanPreparedIsProcessedAsPreparedSizeBlocks)
{
    const auto input =
        makeBuffer (2, 1000, [] (int i) { return std::sin (0.05 * i) + (i % 97 == 0 ? 1.0 : 0.0); });

    auto runWith = [&] (int hostBlockSize)
    {
        const auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 64);
        // So that values glide.
        processor->getParameterSet().distance().getParameter().setValueNotifyingHost (0.2f);
        auto buffer = input;
        ScopedAllocationCounter allocations;
        processInBlocks (*processor, buffer, hostBlockSize);
        EXPECT_EQ (allocations.getCount(), 0);
        return buffer;
    };

    // Prepared for 64, one 1000-sample host block must give exactly the output of 64-sample host
    // blocks (15 of 64 and one of 40), so the long block is cut at the prepared size.
    const auto inOneBlock = runWith (1000);
    const auto inPreparedBlocks = runWith (64);

    expectSameSamples (inOneBlock, inPreparedBlocks, 0, 0);
    expectSameSamples (inOneBlock, inPreparedBlocks, 1, 1);
}

TEST_F (ProcessorTest, ChannelsBeyondThePreparedCountPassThroughUntouched)
{
    const auto input = makeBuffer (4, 512, [] (int i) { return std::cos (0.03 * i); });

    const auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512); // stereo
    // Four channels against a stereo prepare; channels 2 and 3 must come out unchanged.
    auto wide = input;
    {
        ScopedAllocationCounter allocations;
        processInBlocks (*processor, wide, 512);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    const auto reference = makeProcessor();
    reference->prepareToPlay (48000.0, 512);
    auto stereo = makeBuffer (2, 512, [] (int i) { return std::cos (0.03 * i); });
    processInBlocks (*reference, stereo, 512);

    // The first two channels must match a separate stereo-only run exactly, so the extra channels
    // have no effect on filtering.
    expectSameSamples (wide, stereo, 0, 0);
    expectSameSamples (wide, stereo, 1, 1);
    expectSameSamples (wide, input, 2, 2);
    expectSameSamples (wide, input, 3, 3);
    // Channel 3 holds cos(0.03 i), whose peak over the block is 1 at i = 0.
    EXPECT_NEAR (processor->readAndResetPeak (3), 1.0, 1e-6); // metered as it passes
}

TEST_F (ProcessorTest, AZeroSampleBlockStoresSilentPeaks)
{
    const auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    auto loud = makeBuffer (2, 512, [] (int) { return 1.0; });
    processInBlocks (*processor, loud, 512);

    // Two channels and zero samples.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    ScopedAllocationCounter allocations;
    processor->processBlock (empty, midi);
    EXPECT_EQ (allocations.getCount(), 0);

    // The loud block's peaks are replaced by 0, because each block's store replaces the slot
    // instead of keeping a maximum.
    EXPECT_EQ (processor->readAndResetPeak (0), 0.0);
    EXPECT_EQ (processor->readAndResetPeak (1), 0.0);
}

TEST_F (ProcessorTest, TheResponseCurveNeverWritesPastItsVector)
{
    const auto processor = makeProcessor();

    // Room for all 201 requested points; the end values are checked loosely, the first near zero
    // and the last near -12.287.
    std::vector<double> full (201);
    processor->getResponseCurve (full, 201);
    EXPECT_NEAR (full[0], -0.00029, 0.00002);
    EXPECT_NEAR (full[200], -12.287, 0.01);

    // Room for 5 points: the first 5 points of the 201-point curve, nothing
    // written beyond.
    std::vector<double> five (5);
    processor->getResponseCurve (five, 201);
    const std::vector<double> expected (full.begin(), full.begin() + 5);
    EXPECT_EQ (five, expected);

    std::vector<double> none;
    processor->getResponseCurve (none, 201);
    // Both an empty vector and a negative point count must write nothing, leaving five as it was.
    processor->getResponseCurve (five, -3);
    EXPECT_EQ (five, expected);
}

//==============================================================================
TEST_F (ProcessorTest, UnderVst3InDigitalPerformerAChannelChangePreparesAgain)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool digitalPerformer;
        bool preparesItself;
    };

    // Only the VST3 wrapper combined with the digitalPerformer flag makes the processor prepare
    // itself.
    const Case cases[] = {
        {"VST3 in Digital Performer", juce::AudioProcessor::wrapperType_VST3, true, true},
        {"VST3 in another host", juce::AudioProcessor::wrapperType_VST3, false, false},
        {"AAX in Digital Performer", juce::AudioProcessor::wrapperType_AAX, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        environment.digitalPerformer = c.digitalPerformer;
        // environment is shared by all cases, so its flag and its prepare count are set afresh for
        // each one.
        environment.prepareCount = 0;

        std::unique_ptr<QvBrevoltaAudioProcessor> processor;
        {
            // The wrapper type applies only to processors created while this object lives, so it
            // ends before the next case runs.
            const ScopedWrapperType wrapper (c.wrapper);
            processor = makeProcessor();
        }

        // The constructor prepares once with rate and block size 0 where the
        // rule applies; the audio then passes through.
        EXPECT_EQ (environment.prepareCount.load(), c.preparesItself ? 1 : 0);
        const auto input = makeBuffer (2, 256, [] (int i) { return i == 0 ? 1.0 : 0.0; });
        auto untouched = input;
        // The impulse comes out unchanged at sample 0, not delayed, so the audio passes through
        // before any host prepare.
        processInBlocks (*processor, untouched, 256);
        expectSameSamples (untouched, input, 0, 0);

        processor->prepareToPlay (48000.0, 256);
        const auto afterPrepare = environment.prepareCount.load();

        // A layout change without a prepare from the host.
        const auto mono = juce::AudioChannelSet::mono();
        // A mono layout changes the channel count without a host prepare; repeating the identical
        // layout must not add a prepare.
        ASSERT_TRUE (processor->setBusesLayout (makeLayout (mono, mono)));
        EXPECT_EQ (environment.prepareCount.load(), afterPrepare + (c.preparesItself ? 1 : 0));

        // The same counts again change nothing.
        ASSERT_TRUE (processor->setBusesLayout (makeLayout (mono, mono)));
        EXPECT_EQ (environment.prepareCount.load(), afterPrepare + (c.preparesItself ? 1 : 0));

        // In every case a mono impulse in two 256-sample blocks must come out finite and delayed
        // by 256 after the layout change.
        auto impulse = makeBuffer (1, 512, [] (int i) { return i == 0 ? 1.0 : 0.0; });
        processInBlocks (*processor, impulse, 256);
        EXPECT_TRUE (allFinite (impulse));
        EXPECT_EQ (indexOfLargestMagnitude (impulse.getReadPointer (0), 512), 256);
    }
}

TEST_F (ProcessorTest, OfflineAudioSuiteRendersJumpToTheValuesAfter500Ms)
{
    struct Case
    {
        const char* what;
        bool audioSuite;
        std::int64_t elapsedNs;
        bool jumps;
    };

    // 500.999999 ms after the start must still glide, while 501 ms must jump; a real-time instance
    // never jumps, even after a minute.
    const Case cases[] = {
        {"AudioSuite at 500 ms", true, 500'999'999, false},
        {"AudioSuite at 501 ms", true, 501'000'000, true},
        {"real-time instance, long after", false, 60'000'000'000, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        environment.audioSuite = c.audioSuite;
        environment.nowNs = 1'000'000'000;
        const auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 512);

        // At 0 m the filter is a pure 256-sample delay; the engine starts far away.
        processor->getParameterSet().distance().getParameter().setValueNotifyingHost (0.0f);
        // The clock moves only here, after the distance change and before the block is processed.
        environment.nowNs = 1'000'000'000 + c.elapsedNs;

        auto buffer = makeBuffer (1, 512, [] (int i) { return i == 0 ? 1.0 : 0.0; });
        processInBlocks (*processor, buffer, 512);

        // A jump leaves the delayed impulse at full height at index 256, since distance 0 is a
        // pure delay; a glide still on its way from the far default keeps it below 0.9.
        if (c.jumps)
            EXPECT_NEAR (buffer.getSample (0, 256), 1.0, 1e-5);
        else
            EXPECT_LT (buffer.getSample (0, 256), 0.9f);
    }
}

//==============================================================================
TEST_F (ProcessorTest, UnitsComeFromTheSettingsFileAndChangeWithoutTellingTheHost)
{
    // The settings file sits two folders down inside the temporary folder.
    auto settingsFile =
        settings.get().getChildFile ("Quorvane").getChildFile ("Brevolta").getChildFile ("Brevolta.settings");
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"UNITS\" val=\"Imperial\"/>\n</PROPERTIES>\n");

    const auto processor = makeProcessor();
    // The file's value is "Imperial" with a capital, so the processor stays metric and the default
    // distance shows in metres.
    EXPECT_TRUE (processor->usesMetricUnits()); // anything but exactly "imperial"
    EXPECT_EQ (processor->getParameterSet().distance().getParameter().getCurrentValueAsText(), "27.4 m");

    HostRecorder host;
    processor->addListener (&host);
    // setUnits (0, true) turns the display to imperial, 27.432 m showing as 90.0 ft, and the host
    // recorder must receive no processor-changed notice.
    processor->setUnits (0, true);
    processor->removeListener (&host);

    EXPECT_FALSE (processor->usesMetricUnits());
    EXPECT_EQ (processor->getParameterSet().distance().getParameter().getCurrentValueAsText(), "90.0 ft");
    EXPECT_TRUE (host.changes.empty());
    // The file now holds the lowercase value, the only one that reads back as imperial.
    EXPECT_TRUE (settingsFile.loadFileAsString().contains ("val=\"imperial\""));
}

namespace
{
/** Stands in for the editor: a listener of the processor's changes. */
class ListeningEditor final : public juce::AudioProcessorEditor, public juce::AudioProcessorListener
{
public:
    explicit ListeningEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}

    std::vector<ChangeDetails> changes;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes.push_back (details);
    }
};

// Its editor, ListeningEditor, records audioProcessorChanged calls but never registers itself with
// addListener; the test below still expects it to get exactly one notice.
class ProcessorWithEditor final : public QvBrevoltaAudioProcessor
{
public:
    using QvBrevoltaAudioProcessor::QvBrevoltaAudioProcessor;

    juce::AudioProcessorEditor* createEditor() override { return new ListeningEditor (*this); }
    bool hasEditor() const override { return true; }
};
} // namespace

TEST_F (ProcessorTest, AUnitsChangeRefreshesTheOpenEditorWithParameterInfoOnly)
{
    ProcessorWithEditor processor (environment, settings.get());
    // The unique_ptr owns the active editor that createEditorIfNeeded makes, and the dynamic_cast
    // confirms it came from the override above.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* listener = dynamic_cast<ListeningEditor*> (editor.get());
    ASSERT_NE (listener, nullptr);

    // Unlike the host listener in the previous test, the open editor gets one notice, with only
    // parameterInfoChanged set.
    processor.setUnits (1, false);

    ASSERT_EQ (listener->changes.size(), 1u);
    EXPECT_TRUE (listener->changes[0].parameterInfoChanged);
    EXPECT_FALSE (listener->changes[0].latencyChanged);
    EXPECT_FALSE (listener->changes[0].programChanged);
    EXPECT_FALSE (listener->changes[0].nonParameterStateChanged);

    editor.reset();
}

TEST_F (ProcessorTest, UpdateFlagsAreSetWhenACheckEnds)
{
    const auto processor = makeProcessor();
    // The result is set on another thread and read after join, which orders the write before the
    // reads.
    std::thread checker ([&processor] { processor->setUpdateCheckResult (true); });
    checker.join();
    EXPECT_TRUE (processor->isUpdateCheckDone());
    EXPECT_TRUE (processor->isUpdateAvailable());

    // A later result overwrites the availability flag while the done flag stays set.
    processor->setUpdateCheckResult (false);
    EXPECT_TRUE (processor->isUpdateCheckDone());
    EXPECT_FALSE (processor->isUpdateAvailable());
}
