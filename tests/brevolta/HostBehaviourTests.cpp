// What hosts and validators do to a plug-in: automation from several threads
// while audio runs, every common rate and block size, blocks shorter than
// prepared, and many instances opened and closed.

#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace brevolta;

namespace
{
// Each test gets its own settings folder and fake host environment, which every processor it makes
// is built with.
class HostBehaviourTest : public ::testing::Test
{
protected:
    TemporaryFolder settings;
    FakeHostEnvironment environment;
};
} // namespace

TEST_F (HostBehaviourTest, ParametersChangedFromSeveralThreadsWhileAudioRunsNeverGiveNaN)
{
    QvBrevoltaAudioProcessor processor (environment, settings.get());
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running{true};
    // Counted only around processBlock on the audio thread, so the buffer copy and the checks
    // outside it are not included.
    std::atomic<std::int64_t> audioAllocations{0};
    std::atomic<bool> sawNonFinite{false};

    std::thread audio (
        [&]
        {
            auto buffer = makeBuffer (2, 256, [] (int i) { return std::sin (0.07 * i); });
            // source keeps the input, so every block starts from the same sine; makeCopyOf with
            // true reuses the buffer's storage.
            const auto source = buffer;
            juce::MidiBuffer midi;

            for (auto block = 0; block < 1500; ++block)
            {
                buffer.makeCopyOf (source, true);
                {
                    ScopedAllocationCounter allocations;
                    processor.processBlock (buffer, midi);
                    audioAllocations += allocations.getCount();
                }
                if (!allFinite (buffer))
                    sawNonFinite = true;
            }

            // Ends the two automation loops and the message-thread loop.
            running = false;
        });

    auto automate = [&] (unsigned seed, bool notify)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (-0.5f, 1.5f);
        // NaN, both infinities, the ends of the range and huge values.
        const float oddValues[] = {NAN, INFINITY, -INFINITY, 0.0f, 1.0f, 1e30f, -1e30f};
        auto& parameters = processor.getParameters();

        while (running)
        {
            // Picks one of the first three parameters.
            auto* parameter = parameters[(int)(random() % 3)];
            // One draw in ten takes an odd value; the rest are uniform over -0.5 to 1.5, which
            // already reaches beyond 0 to 1.
            const auto v = random() % 10 == 0 ? oddValues[random() % std::size (oddValues)] : value (random);
            // One thread goes through setValueNotifyingHost as a host does, the other through
            // setValue alone.
            if (notify)
                parameter->setValueNotifyingHost (v);
            else
                parameter->setValue (v);
        }
    };

    // Different seeds, so the two threads send different sequences.
    std::thread host (automate, 1u, true);
    std::thread controller (automate, 2u, false);

    // Meanwhile the message thread reads what an editor reads, and saves and
    // restores the state as a host does.
    std::vector<double> curve (201);
    // The test's own thread plays the message thread until the audio thread finishes.
    while (running)
    {
        processor.getResponseCurve (curve, 201);
        for (auto channel = 0; channel < 2; ++channel)
            EXPECT_TRUE (std::isfinite (processor.readAndResetPeak (channel)));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // Each saved state is restored at once, while audio and automation continue.
        processor.setStateInformation (state.getData(), (int)state.getSize());
    }

    audio.join();
    host.join();
    controller.join();

    EXPECT_FALSE (sawNonFinite);
    // No allocation on the audio thread over all 1500 blocks.
    EXPECT_EQ (audioAllocations.load(), 0);

    // Whatever odd values arrived, each model value stays within its range.
    for (const auto& entry : processor.getParameterSet())
    {
        const auto& model = entry.getModel();
        EXPECT_GE (model.value.load(), model.minimum);
        EXPECT_LE (model.value.load(), model.maximum);
    }
}

TEST_F (HostBehaviourTest, EveryCommonRateAndBlockSizeProcessesWithoutAllocating)
{
    // Six rates by eight block sizes, 48 preparations of one processor.
    const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    const int blockSizes[] = {1, 7, 64, 480, 512, 1024, 4096, 8192};

    QvBrevoltaAudioProcessor processor (environment, settings.get());
    auto& distance = processor.getParameterSet().distance().getParameter();
    std::mt19937 random (7);

    for (const auto rate : rates)
    {
        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (blockSize) + " samples");
            processor.prepareToPlay (rate, blockSize);

            // The prepared size, then shorter ones, an empty one, and a change
            // of distance so that the values glide.
            const int lengths[] = {blockSize, blockSize / 2 + 1, 1,
                                   0,         blockSize,         (int)(random() % (unsigned)blockSize) + 1};
            // A square wave of 0.8 and -0.8 with a period of 50 samples.
            auto buffer = makeBuffer (2, blockSize, [] (int i) { return (i % 50) < 25 ? 0.8 : -0.8; });
            juce::MidiBuffer midi;
            // Covers all six blocks of this size but not the buffer made above.
            ScopedAllocationCounter allocations;

            // For a block size of 1 the lengths are 1, 1, 1, 0, 1, 1, since random() % 1 + 1 is
            // always 1.
            for (const auto length : lengths)
            {
                distance.setValue ((float)(random() % 1000) / 1000.0f);
                // A view on the first length samples of buffer, so the processor writes into it in
                // place.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, length);
                processor.processBlock (block, midi);
            }

            EXPECT_EQ (allocations.getCount(), 0);
            // All of buffer must be finite, including samples that shorter blocks left
            // unprocessed.
            EXPECT_TRUE (allFinite (buffer));
        }
    }
}

TEST_F (HostBehaviourTest, ShorterBlocksThanPreparedGiveTheSameSteadyOutput)
{
    // At rest, how the host splits the audio must not matter.
    const auto input =
        makeBuffer (1, 4096, [] (int i) { return std::sin (0.013 * i) * std::cos (0.0007 * i); });

    // Each run builds a fresh mono processor prepared for 1024 samples, so both runs start from
    // the same state.
    auto runWith = [&] (std::vector<int> lengths)
    {
        QvBrevoltaAudioProcessor processor (environment, settings.get());
        const auto mono = juce::AudioChannelSet::mono();
        processor.setBusesLayout (makeLayout (mono, mono));
        processor.prepareToPlay (48000.0, 1024);

        // Let the values settle on the default targets first.
        juce::AudioBuffer<float> warmUp (1, 1024);
        juce::MidiBuffer midi;
        // One hundred silent blocks, 102400 samples, before the measured input.
        for (auto i = 0; i < 100; ++i)
        {
            warmUp.clear();
            processor.processBlock (warmUp, midi);
        }

        auto buffer = input;
        auto start = 0;
        // Cycles through the pattern of lengths and cuts the last block to what is left; a length
        // of 0 moves on to the next entry without advancing start.
        for (auto k = 0; start < buffer.getNumSamples(); ++k)
        {
            const auto length =
                std::min (lengths[(size_t)k % lengths.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 1, start, length);
            processor.processBlock (block, midi);
            start += length;
        }
        return buffer;
    };

    // Four blocks of 1024 against a ragged pattern of 1707 samples per cycle.
    const auto whole = runWith ({1024});
    const auto ragged = runWith ({1, 100, 0, 1023, 7, 512, 64});

    // Compared within 1e-5 rather than bit for bit.
    for (auto i = 0; i < whole.getNumSamples(); ++i)
        ASSERT_NEAR (ragged.getSample (0, i), whole.getSample (0, i), 1e-5) << "sample " << i;
}

TEST_F (HostBehaviourTest, ManyInstancesOpenAndCloseInAnyOrder)
{
    std::vector<std::unique_ptr<QvBrevoltaAudioProcessor>> open;
    std::mt19937 random (99);
    juce::MidiBuffer midi;

    for (auto round = 0; round < 120; ++round)
    {
        // Opens another instance while fewer than 12 are open: always when none is, otherwise two
        // times in three. Else it closes one at random.
        if (open.size() < 12 && (open.empty() || random() % 3 != 0))
        {
            open.push_back (std::make_unique<QvBrevoltaAudioProcessor> (environment, settings.get()));
            // About half are prepared, so unprepared instances are processed too.
            if (random() % 2 == 0)
                open.back()->prepareToPlay (48000.0, 128);
        }
        else
        {
            open.erase (open.begin() + (long)(random() % open.size()));
        }

        for (auto& processor : open)
        {
            auto buffer = makeBuffer (2, 128, [] (int i) { return i % 2 == 0 ? 0.5 : -0.5; });
            processor->processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer));
        }
    }

    // Destroys every remaining instance before messages are pumped.
    open.clear();
    pumpMessages (250); // announcement timers of closed instances must stay silent
}
