/*
 * Checks EqManager, a per-channel filter engine driven by a delegate, against ReferenceEngine,
 * which recomputes every output as a direct 512-tap FIR sum over the whole history with kernels
 * designed afresh for each block. Further tests cover settled levels, the 256-sample delay,
 * crossfades, kernel design counts and hostile host behaviour. Each test keeps one call order:
 * setSampleRate, then prepare, then for every block the setters, process once per channel, and
 * advanceSmoothers once for all channels. ParameterRamp objects mirror the engine's smoothing so
 * expected values can be computed, and outputs are compared within 1e-13 or bit for bit.
 */
#include "DspTestHelpers.h"
#include "EqManager.h"
#include "ParameterRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
// Reports fixed temperature and humidity, while distance and amount are public fields so the
// response-curve tests can change what the engine reads through the delegate.
class TestDelegate : public EqManagerDelegate
{
public:
    double getDistance() const override { return distanceMetres; }
    double getTemperature() const override { return 14.0; }
    double getHumidity() const override { return 74.0; }
    double getAmount() const override { return amount; }

    // Starts at defaultDistance, so the delegate and a freshly constructed engine agree.
    double distanceMetres = 27.4320000001;
    double amount = 1.0;
};

// Every engine and ReferenceEngine here is assumed to start at this distance; ReferenceEngine
// jumps its distance ramp straight to it.
constexpr double defaultDistance = 27.4320000001;
// Level a constant input of 1 settles at with default settings; it is about 27.432^(-1.5/6.0206) ≈
// 0.4382, the distance law on its own, so the settled kernel passes a constant through at unity.
constexpr double steadyGainAtDefaults = 0.438193481;

//==============================================================================
/** The engine's behaviour written out plainly: whole-signal FIR sums, kernels
    designed afresh for every block, the settled test against the targets. */
class ReferenceEngine
{
public:
    // Sets the rate on the designer and on all six ramps, then jumps each ramp to the engine's
    // assumed start values, so the first block counts as settled and takes the one-kernel path.
    ReferenceEngine (int sampleRateHz, int numChannels)
        : designer (&delegate), histories (std::size_t (numChannels))
    {
        designer.setSampleRate (sampleRateHz);

        for (auto* ramp : ramps())
            ramp->setSampleRate (sampleRateHz);

        distance.set (defaultDistance, true);
        attenuation.set (1.5, true);
        amount.set (1.0, true);
        temperature.set (14.0, true);
        humidity.set (74.0, true);
        gain.set (1.0, true);
    }

    // Public so the parameterised test can repeat on them every setter call it makes on the
    // engine, with the same immediate flag.
    ParameterRamp distance, attenuation, amount, temperature, humidity, gain;

    // Appends the block to the channel's history and filters only the new samples, so earlier
    // blocks feed the kernel's tail. When every ramp already sits exactly on its target, one
    // kernel and one gain cover the block. Otherwise a second kernel and gain are taken at offset
    // n, the values at the end of the block, and the two filtered signals are crossfaded linearly.
    // For n = 400, sample 0 uses only the start kernel, sample 399 only the end kernel, and sample
    // 200 weights the end one by 200/399.
    void process (std::vector<double>& block, int channel)
    {
        const int n = int (block.size());
        auto& history = histories[std::size_t (channel)];
        const auto start = history.size();
        history.insert (history.end(), block.begin(), block.end());

        const auto kernelA = kernelAt (0);
        const auto filteredA = filter (history, start, kernelA);
        const double gA = gainAt (0);

        bool settled = true;

        // Exact equality: a ramp a few units in the last place short of its target still counts as
        // moving here.
        for (auto* ramp : ramps())
            settled = settled && ramp->valueAt (0) == ramp->targetValue();

        // A single-sample block must take this path, because n - 1 would be zero in the crossfade
        // position below.
        if (settled || n == 1)
        {
            for (int i = 0; i < n; ++i)
                block[std::size_t (i)] = gA * filteredA[std::size_t (i)];

            return;
        }

        // Offset n is where the ramps will be once advance(n) has run, which is the start of the
        // next block, so adjacent blocks join on the same kernel.
        const auto kernelB = kernelAt (n);
        const auto filteredB = filter (history, start, kernelB);
        const double gB = gainAt (n);

        for (int i = 0; i < n; ++i)
        {
            const double u = double (i) / double (n - 1);
            block[std::size_t (i)] =
                ((1.0 - u) * filteredA[std::size_t (i)]) * gA + (u * filteredB[std::size_t (i)]) * gB;
        }
    }

    // Has to run once per block after all channels are processed; running it between channels
    // would give each channel different parameter values.
    void advance (int n)
    {
        for (auto* ramp : ramps())
            ramp->advance (n);
    }

private:
    // Lets the constructor, the settled test and advance treat all six ramps alike.
    std::vector<ParameterRamp*> ramps()
    {
        return {&distance, &attenuation, &amount, &temperature, &humidity, &gain};
    }

    // Designs a normalised 512-tap kernel for the distance, temperature and humidity at the
    // offset, scales it by the wet amount m, and adds 1 - m at tap 256. That blends the designed
    // kernel with a pure 256-sample delay. For m = 0.25 every tap is a quarter of its design and
    // tap 256 gains 0.75; for m = 0 the kernel is the delay alone.
    std::vector<double> kernelAt (int offset)
    {
        std::vector<double> kernel (512);
        designer.designNormalisedKernel (distance.valueAt (offset), temperature.valueAt (offset),
                                         humidity.valueAt (offset), kernel.data());
        const double m = amount.valueAt (offset);

        for (auto& tap : kernel)
            tap *= m;

        kernel[256] += 1.0 - m;
        return kernel;
    }

    // Applies a distance law only beyond one metre: the gain is multiplied by d^(-attenuation ×
    // amount / 6.0206). With d = 2, 6.0206 dB and amount 1 the factor is 2^-1 = 0.5, which the
    // two-metre test expects.
    double gainAt (int offset)
    {
        const double d = distance.valueAt (offset);
        double g = gain.valueAt (offset);

        if (d > 1.0)
            g *= std::pow (d, -attenuation.valueAt (offset) * amount.valueAt (offset) / 6.0206);

        return g;
    }

    // Direct convolution for each new sample at position start + m. The tap loop stops at the
    // first sample of the history, so samples before the first block count as zero. The sum is
    // accumulated in long double so the reference rounds less than the engine it checks.
    static std::vector<double> filter (const std::vector<double>& history, std::size_t start,
                                       const std::vector<double>& kernel)
    {
        std::vector<double> out (history.size() - start);

        for (std::size_t m = 0; m < out.size(); ++m)
        {
            long double acc = 0;
            const auto position = start + m;

            for (std::size_t j = 0; j < 512 && j <= position; ++j)
                acc += (long double)kernel[j] * (long double)history[position - j];

            out[m] = double (acc);
        }

        return out;
    }

    // Declared before designer, so it is constructed first and destroyed after the engine that
    // holds its address.
    TestDelegate delegate;
    // Used only to design kernels; its own processing state is never touched.
    EqManager designer;
    // One growing history per channel, never trimmed, so each block costs more than the last; the
    // scenarios stay short for that reason.
    std::vector<std::vector<double>> histories;
};

//==============================================================================
/** One block's parameter changes: pending targets unless immediate. */
struct Step
{
    // Number of samples in the block; it may exceed the prepared block size.
    int length;
    double distanceMetres;
    double attenuationDb;
    double gain;
    // Defaults to false, so the Steps built by glide pass their values as pending targets that are
    // smoothed towards.
    bool immediate = false;
};

// One parameterised scenario: the size and channel count passed to prepare, and the blocks to run.
struct ScenarioCase
{
    const char* name;
    int preparedBlockSize;
    int numChannels;
    std::vector<Step> steps;
};

// googletest uses this overload to describe a failing parameter by its name and shape instead of
// dumping its bytes.
void PrintTo (const ScenarioCase& c, std::ostream* os)
{
    *os << c.name << ": prepared for " << c.preparedBlockSize << ", " << c.numChannels << " channel(s), "
        << c.steps.size() << " blocks";
}

class EngineAgainstReference : public testing::TestWithParam<ScenarioCase>
{
};

// Engine and reference receive identical targets in the same order every block; amount is never
// set, so both keep 1.0. The seed rises for each channel and block, so channels get different
// signals and a cross-channel mix-up would show up.
TEST_P (EngineAgainstReference, GivesTheSameOutputWithinRounding)
{
    const auto& c = GetParam();
    TestDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    engine.prepare (c.preparedBlockSize, c.numChannels);
    ReferenceEngine reference (48000, c.numChannels);

    std::uint32_t seed = 100;
    int blockIndex = 0;

    for (const auto& step : c.steps)
    {
        SCOPED_TRACE (blockIndex++);
        engine.setDistance (step.distanceMetres, step.immediate);
        engine.setDistanceAttenuation (step.attenuationDb, step.immediate);
        engine.setGain (step.gain, step.immediate);
        engine.setTemperature (14.0, step.immediate);
        engine.setHumidity (74.0, step.immediate);
        reference.distance.set (step.distanceMetres, step.immediate);
        reference.attenuation.set (step.attenuationDb, step.immediate);
        reference.gain.set (step.gain, step.immediate);
        reference.temperature.set (14.0, step.immediate);
        reference.humidity.set (74.0, step.immediate);

        for (int channel = 0; channel < c.numChannels; ++channel)
        {
            auto block = DspTest::randomSignal (std::size_t (step.length), seed++);
            auto expected = block;
            engine.process (block, channel);
            reference.process (expected, channel);
            ASSERT_LT (DspTest::maxAbsDifference (block.data(), expected.data(), block.size()), 1e-13);
        }

        // Both sides advance only after every channel of the block is processed, matching
        // ReferenceEngine::advance.
        engine.advanceSmoothers (step.length);
        reference.advance (step.length);
    }
}

// Repeats one Step, so the same target is set again before each block, as a host sending an
// unchanging value would.
std::vector<Step> glide (int blocks, int length, double distanceMetres, double attenuationDb, double gain)
{
    return std::vector<Step> (std::size_t (blocks), Step{length, distanceMetres, attenuationDb, gain});
}

// Joins glides so a scenario can change targets at given block boundaries.
std::vector<Step> concat (std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

// Scenarios cover rest, stereo glides, one-sample and odd-length blocks, blocks longer than the
// prepared size, an immediate jump mid-glide, block lengths changing while gliding, and
// 4800-sample blocks. The last lambda names each test instance after its scenario.
INSTANTIATE_TEST_SUITE_P (
    Scenarios, EngineAgainstReference,
    testing::Values (ScenarioCase{"AtRest", 256, 1, glide (4, 256, defaultDistance, 1.5, 1.0)},
                     ScenarioCase{"GlidingStereo", 512, 2,
                                  concat ({glide (2, 512, defaultDistance, 1.5, 1.0),
                                           glide (6, 512, 80.0, 1.5, 0.5), glide (3, 512, 3.0, 6.0, 2.0)})},
                     ScenarioCase{"ShortAndSingleSampleBlocks", 64, 2,
                                  concat ({glide (3, 64, 120.0, 3.0, 1.0), glide (2, 1, 120.0, 3.0, 1.0),
                                           glide (3, 37, 10.0, 3.0, 1.0)})},
                     ScenarioCase{"BlocksLongerThanPrepared", 100, 2,
                                  concat ({glide (2, 100, 50.0, 1.5, 1.0), glide (2, 350, 50.0, 1.5, 1.0),
                                           glide (1, 100, 0.5, 0.0, 3.0)})},
                     ScenarioCase{"ImmediateChanges", 128, 1,
                                  concat ({glide (2, 128, 60.0, 1.5, 1.0),
                                           {Step{128, 5.0, 12.0, 0.25, true}},
                                           glide (3, 128, 150.0, 1.5, 1.0)})},
                     ScenarioCase{"HostBlockLengthsThatChangeWhileGliding", 512, 2,
                                  concat ({glide (6, 32, 90.0, 1.5, 1.0), glide (5, 64, 20.0, 3.0, 0.5),
                                           glide (4, 128, 140.0, 1.5, 1.0), glide (3, 100, 10.0, 1.5, 2.0),
                                           glide (2, 480, 60.0, 1.5, 1.0), glide (8, 32, 60.0, 1.5, 1.0),
                                           glide (2, 33, 1.0, 0.0, 1.0), glide (3, 256, 152.4, 18.0, 1.0)})},
                     ScenarioCase{"LongBlocksReachTheirTargets", 4800, 1,
                                  concat ({glide (3, 4800, 100.0, 1.5, 1.0)})}),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class Engine : public testing::Test
{
protected:
    // Declared before the engine, which is constructed with its address.
    TestDelegate delegate;
    EqManager engine{&delegate};

    // Sets the rate before prepare, the order every test here keeps.
    void prepare (int blockSize, int numChannels, int sampleRateHz = 48000)
    {
        engine.setSampleRate (sampleRateHz);
        engine.prepare (blockSize, numChannels);
    }

    // Processes channel c from slot c, then advances once by the first channel's length, so all
    // channels must be non-empty and of equal length.
    void runBlock (std::vector<std::vector<double>>& channels)
    {
        for (std::size_t c = 0; c < channels.size(); ++c)
            engine.process (channels[c], int (c));

        engine.advanceSmoothers (int (channels[0].size()));
    }
};

// The same 8192-sample input is cut into different cycles of block lengths against one prepare of
// 4096; the first split's output is the benchmark for the rest. The last block is cut to what
// remains: for {441, 480, 3000, 7}, two cycles cover 7856 samples and the final 441 shrinks to
// 336.
TEST_F (Engine, AtRestTheOutputDoesNotDependOnHowTheSignalIsSplitIntoBlocks)
{
    // Each split is a cycle of block lengths; together they take every
    // convolution route the engine has, and switch between them mid-stream.
    const std::vector<std::vector<int>> splits = {{4096},
                                                  {32},
                                                  {64},
                                                  {128},
                                                  {256},
                                                  {512},
                                                  {1024},
                                                  {1, 31, 32, 33, 100},
                                                  {64, 64, 64, 128, 32, 32, 512, 17},
                                                  {441, 480, 3000, 7}};
    const auto input = DspTest::randomSignal (8192, 77);
    std::vector<double> first;

    for (const auto& split : splits)
    {
        // Labels single-length splits by their length and mixed ones by their first length.
        SCOPED_TRACE (split.size() == 1 ? std::to_string (split[0]) : "mixed " + std::to_string (split[0]));
        EqManager splitEngine (&delegate);
        splitEngine.setSampleRate (48000);
        splitEngine.prepare (4096, 2);
        std::vector<double> output;

        for (std::size_t start = 0, i = 0; start < input.size(); ++i)
        {
            const auto length = std::min (std::size_t (split[i % split.size()]), input.size() - start);
            std::vector<std::vector<double>> channels (
                2, std::vector<double> (input.begin() + long (start), input.begin() + long (start + length)));

            for (int c = 0; c < 2; ++c)
                splitEngine.process (channels[std::size_t (c)], c);

            splitEngine.advanceSmoothers (int (length));
            // Both channels get the same input, so they must come out identical for every split.
            ASSERT_EQ (channels[0], channels[1]);
            output.insert (output.end(), channels[0].begin(), channels[0].end());
            start += length;
        }

        if (first.empty())
            first = output;
        else
            ASSERT_LT (DspTest::maxAbsDifference (output.data(), first.data(), output.size()), 1e-13);
    }
}

// Gain jumps to 1e-20 and is then sent towards 0 before each of 6000 blocks of 32 samples, four
// seconds at 48 kHz. The last block has to be exact zeros, not merely tiny.
TEST_F (Engine, AGainGlidingToSilenceNeverMakesDenormalSamples)
{
    // Without a flush to zero (as here) denormal arithmetic is slow on many
    // processors; a gain approaching zero must reach silence without passing
    // through them.
    prepare (32, 1);
    engine.setGain (1e-20, true);
    std::vector<double> block;
    int denormals = 0;

    for (int i = 0; i < 6000; ++i)
    {
        engine.setGain (0.0, false);
        block = DspTest::randomSignal (32, std::uint32_t (i));
        engine.process (block, 0);
        engine.advanceSmoothers (32);

        for (double x : block)
            denormals += std::fpclassify (x) == FP_SUBNORMAL ? 1 : 0;
    }

    EXPECT_EQ (denormals, 0);
    EXPECT_EQ (block, std::vector<double> (32, 0.0));
}

// Four 256-sample blocks of ones at the defaults.
TEST_F (Engine, AtTheDefaultsAConstantInputSettlesOnTheSteadyGain)
{
    prepare (256, 1);
    std::vector<double> output;

    for (int block = 0; block < 4; ++block)
    {
        std::vector<double> ones (256, 1.0);
        engine.process (ones, 0);
        engine.advanceSmoothers (256);
        output.insert (output.end(), ones.begin(), ones.end());
    }

    // Starts at 511, the first index where all 512 taps cover input; before that the kernel only
    // partly overlaps the signal.
    for (std::size_t i = 511; i < output.size(); ++i)
        ASSERT_NEAR (output[i], steadyGainAtDefaults, 1e-9) << i;
}

// At 2 m with 6.0206 dB per doubling the distance factor is exactly 0.5. Sample 599 sees the full
// kernel, so with a normalised kernel it equals 0.5.
TEST_F (Engine, AtTwoMetresSixDecibelsPerDoublingHalveTheLevel)
{
    prepare (600, 1);
    engine.setDistance (2.0, true);
    engine.setDistanceAttenuation (6.0206, true);
    std::vector<double> ones (600, 1.0);
    engine.process (ones, 0);
    EXPECT_NEAR (ones[599], 0.5, 1e-12);
}

// At zero distance the d > 1 law does not apply, so only the gain scales the signal. The designed
// kernel is expected to be a unit impulse at tap 256: the first 256 output samples are zero, and
// after that each is 0.75 times the input 256 samples earlier.
TEST_F (Engine, AtZeroDistanceTheOutputIsTheInputDelayedBy256SamplesTimesTheGain)
{
    prepare (300, 1);
    engine.setDistance (0.0, true);
    engine.setGain (0.75, true);

    const auto input = DspTest::randomSignal (900, 7);
    std::vector<double> output;

    for (std::size_t p = 0; p < input.size(); p += 300)
    {
        std::vector<double> block (input.begin() + std::ptrdiff_t (p),
                                   input.begin() + std::ptrdiff_t (p + 300));
        engine.process (block, 0);
        engine.advanceSmoothers (300);
        output.insert (output.end(), block.begin(), block.end());
    }

    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], i < 256 ? 0.0 : 0.75 * input[i - 256], 1e-13) << i;
}

// The second block should start exactly on the kernel for the default distance and end exactly on
// the kernel for endDistance. It is compared against two engines resting at those distances that
// process the same two blocks, so the history behind each output matches.
TEST_F (Engine, CrossfadeStartsOnTheStartKernelAndEndsOnTheEndKernel)
{
    constexpr int n = 400;
    prepare (n, 1);

    // The block in which the target is first set does not move yet; the next
    // one glides from the default to where the ramp is after n samples.
    ParameterRamp ramp;
    ramp.set (defaultDistance, true);
    ramp.set (90.0, false);
    ramp.advance (n);
    // Reads the mirrored ramp at offset n after one advance, which is where the engine's ramp
    // stands at the end of the second block.
    const double endDistance = ramp.valueAt (n);

    const auto first = DspTest::randomSignal (n, 1);
    const auto second = DspTest::randomSignal (n, 2);

    // Builds an engine fixed at one distance, runs it over both blocks and returns its second
    // block.
    auto restingAt = [&] (double distanceMetres)
    {
        EqManager resting (&delegate);
        resting.setSampleRate (48000);
        resting.prepare (n, 1);
        resting.setDistance (distanceMetres, true);
        auto a = first, b = second;
        resting.process (a, 0);
        resting.advanceSmoothers (n);
        resting.process (b, 0);
        return b;
    };

    auto a = first, b = second;
    engine.setDistance (90.0, false);
    engine.process (a, 0);
    engine.advanceSmoothers (n);
    engine.setDistance (90.0, false);
    // Confirms the second block really takes the crossfade path rather than the one-kernel path.
    ASSERT_TRUE (engine.isSmoothing());
    engine.process (b, 0);

    const auto startOnly = restingAt (defaultDistance);
    const auto endOnly = restingAt (endDistance);
    EXPECT_NEAR (b.front(), startOnly.front(), 1e-15);
    EXPECT_NEAR (b.back(), endOnly.back(), 1e-15);
    // The two resting outputs have to differ clearly, or matching the ends above would prove
    // nothing.
    EXPECT_GT (std::abs (startOnly.back() - endOnly.back()), 1e-6);
}

// Distance and gain glide across 12 blocks. Both channels receive the same signal and must match
// bit for bit, so no per-channel state may leak into the crossfade.
TEST_F (Engine, TwoChannelsFedTheSameSignalGiveIdenticalOutputsWhileGliding)
{
    prepare (512, 2);

    for (int block = 0; block < 12; ++block)
    {
        engine.setDistance (block < 6 ? 100.0 : 4.0, false);
        engine.setGain (block < 3 ? 1.0 : 0.3, false);
        const auto signal = DspTest::randomSignal (512, std::uint32_t (block));
        std::vector<std::vector<double>> channels{signal, signal};
        runBlock (channels);
        ASSERT_EQ (std::memcmp (channels[0].data(), channels[1].data(), sizeof (double) * 512), 0) << block;
    }
}

class KernelDesignsPerBlock : public testing::TestWithParam<int>
{
};

// After the two warm-up blocks, each gliding block may design only its end kernel, once, however
// many channels share it. The start kernel therefore has to come without a fresh design.
TEST_P (KernelDesignsPerBlock, AtMostOneNewKernelPerBlockForAllChannelsWhileGliding)
{
    const int numChannels = GetParam();
    TestDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    engine.prepare (256, numChannels);

    std::vector<std::vector<double>> channels (std::size_t (numChannels), std::vector<double> (256, 0.1));
    auto runBlock = [&]
    {
        engine.setDistance (140.0, false);

        for (int c = 0; c < numChannels; ++c)
            engine.process (channels[std::size_t (c)], c);

        engine.advanceSmoothers (256);
    };

    runBlock(); // first block after the rate was set: designs the resting kernel
    runBlock(); // values start moving: designs the end kernel

    for (int block = 0; block < 20; ++block)
    {
        const auto before = engine.getKernelDesignCount();
        runBlock();
        ASSERT_TRUE (engine.isSmoothing());
        ASSERT_EQ (engine.getKernelDesignCount() - before, 1u) << block;
    }
}

// Names each instance by its channel count.
INSTANTIATE_TEST_SUITE_P (ChannelCounts, KernelDesignsPerBlock, testing::Values (1, 2, 4),
                          [] (const testing::TestParamInfo<int>& info)
                          { return DspTest::countName (info.param, "Channel"); });

// Drives distance towards 50 over 1500 blocks until it stops moving, then compares three more
// blocks bit for bit with an engine resting at the stuck value, and checks that no new kernel was
// designed.
TEST_F (Engine, ABlockWhoseValuesDoNotMoveTakesTheOneKernelPath)
{
    // Gliding with 512-sample blocks ends a few units in the last place short of
    // the target: the engine still reports smoothing, but the values no longer
    // move, so a block costs one convolution and gives exactly what an engine
    // resting at those values gives.
    prepare (512, 1);
    std::vector<double> block (512, 0.0);

    for (int i = 0; i < 1500; ++i)
    {
        engine.setDistance (50.0, false);
        engine.process (block, 0);
        engine.advanceSmoothers (512);
    }

    ASSERT_TRUE (engine.isSmoothing());

    TestDelegate otherDelegate;
    EqManager resting (&otherDelegate);
    resting.setSampleRate (48000);
    resting.prepare (512, 1);

    // Find the stuck value through a ramp that took the same path.
    ParameterRamp ramp;
    ramp.set (defaultDistance, true);

    for (int i = 0; i < 1500; ++i)
    {
        ramp.set (50.0, false);
        ramp.advance (512);
    }

    // Makes sure the ramp really stopped short; otherwise the resting engine would simply sit at
    // 50.
    ASSERT_LT (ramp.getCurrentValue(), 50.0);
    resting.setDistance (ramp.getCurrentValue(), true);

    const auto designsBefore = engine.getKernelDesignCount();

    for (int i = 0; i < 3; ++i)
    {
        auto signal = DspTest::randomSignal (512, std::uint32_t (70 + i));
        auto expected = signal;
        engine.setDistance (50.0, false);
        engine.process (signal, 0);
        engine.advanceSmoothers (512);
        resting.process (expected, 0);
        resting.advanceSmoothers (512);

        // Both engines have only silence behind them.
        ASSERT_EQ (std::memcmp (signal.data(), expected.data(), sizeof (double) * 512), 0) << i;
    }

    EXPECT_EQ (engine.getKernelDesignCount(), designsBefore);
}

//==============================================================================
TEST_F (Engine, BeforePrepareOrWithNothingPreparedBlocksPassThroughUntouched)
{
    // A block passes through untouched before any prepare, and after prepares with zero size, zero
    // channels or negative values.
    const auto signal = DspTest::randomSignal (128, 3);
    auto block = signal;

    engine.process (block, 0);
    EXPECT_EQ (block, signal);

    for (auto sizes : {std::pair{0, 2}, std::pair{128, 0}, std::pair{-5, -5}})
    {
        engine.setSampleRate (48000);
        engine.prepare (sizes.first, sizes.second);
        engine.process (block, 0);
        engine.advanceSmoothers (128);
        EXPECT_EQ (block, signal);
    }
}

// Channels below zero or at or beyond the prepared count are left alone; channel 1 changing shows
// the engine does run for valid channels.
TEST_F (Engine, ChannelsOutsideThePreparedCountPassThroughUntouched)
{
    prepare (128, 2);
    const auto signal = DspTest::randomSignal (128, 4);

    for (int channel : {2, 3, 100, -1})
    {
        auto block = signal;
        engine.process (block, channel);
        EXPECT_EQ (block, signal) << channel;
    }

    auto block = signal;
    engine.process (block, 1);
    EXPECT_NE (block, signal);
}

// An empty vector, a null pointer with length 0 and a null pointer with length 128 must all leave
// the history unchanged. The second block therefore has to match an engine that never saw those
// calls.
TEST_F (Engine, AnEmptyBlockLeavesTheHistoryAsItWas)
{
    prepare (128, 1);
    TestDelegate otherDelegate;
    EqManager withoutEmptyBlocks (&otherDelegate);
    withoutEmptyBlocks.setSampleRate (48000);
    withoutEmptyBlocks.prepare (128, 1);

    auto first = DspTest::randomSignal (128, 8), second = DspTest::randomSignal (128, 9);
    auto expectedFirst = first, expectedSecond = second;

    engine.process (first, 0);
    std::vector<double> empty;
    engine.process (empty, 0);
    engine.process (nullptr, 0, 0);
    engine.process (nullptr, 128, 0);
    engine.process (second, 0);

    withoutEmptyBlocks.process (expectedFirst, 0);
    withoutEmptyBlocks.process (expectedSecond, 0);
    EXPECT_EQ (second, expectedSecond);
}

// Random host behaviour over 120 steps, from a fixed seed so failures repeat. Prepare runs every
// 11 steps and the rate changes every 17, with NaN distances, infinite gains and lengths up to
// twice the prepared size. Every output must be finite.
TEST_F (Engine, AnyOrderOfRatesPreparesBlockLengthsAndChannelsStaysFiniteAndInBounds)
{
    // What hosts do: rates of 0, prepares with nothing or with another size at
    // any time, blocks of any length up to twice the prepared size, unknown
    // channels, garbage values. Out-of-bounds access shows under the sanitizer.
    std::mt19937 generator (2024);
    // A generic lambda with a template parameter list, so the same pick serves ints, bools and
    // doubles.
    auto pick = [&generator]<typename T> (std::initializer_list<T> options)
    {
        const auto index = std::uniform_int_distribution<std::size_t> (0, options.size() - 1) (generator);
        return options.begin()[index];
    };
    auto uniform = [&generator] (double low, double high)
    { return std::uniform_real_distribution<double> (low, high) (generator); };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    int preparedSize = 0, preparedChannels = 0;

    for (int step = 0; step < 120; ++step)
    {
        SCOPED_TRACE (step);

        if (step % 11 == 0)
        {
            preparedSize = pick ({0, 1, 37, 512, 8192});
            preparedChannels = pick ({0, 1, 2});
            engine.prepare (preparedSize, preparedChannels);
        }

        if (step % 17 == 5)
            engine.setSampleRate (pick ({0, 1, 44100, 48000, 192000}));

        const bool immediate = pick ({false, true});
        engine.setDistance (pick ({uniform (0.0, 3000.0), nan}), immediate);
        engine.setDistanceAttenuation (uniform (0.0, 12.0), immediate);
        engine.setGain (pick ({uniform (0.0, 4.0), std::numeric_limits<double>::infinity()}), immediate);
        engine.setTemperature (uniform (-20.0, 40.0), immediate);
        engine.setHumidity (uniform (0.0, 100.0), immediate);

        // At least 0 to 64 samples even when nothing is prepared, so the unprepared paths see real
        // blocks too.
        const int length =
            std::uniform_int_distribution<int> (0, std::max (2 * preparedSize, 64)) (generator);

        for (int channel = -1; channel <= preparedChannels; ++channel)
        {
            const auto input = DspTest::randomSignal (std::size_t (length), std::uint32_t (step));
            auto block = input;
            engine.process (block, channel);

            // Pass-through is required only where it is defined: unknown channels and prepared
            // sizes below one.
            if (channel < 0 || channel >= preparedChannels || preparedSize < 1)
            {
                ASSERT_EQ (block, input) << channel;
            }

            for (double x : block)
                ASSERT_TRUE (std::isfinite (x)) << channel;
        }

        engine.advanceSmoothers (length);
    }
}

// NaN and infinite values, sent both smoothed and immediate, must leave the engine bit for bit
// equal to one that never received them, and no smoothing may be left pending.
TEST_F (Engine, NonFiniteValuesAreIgnoredAndTheAudioStaysFinite)
{
    prepare (256, 1);
    TestDelegate otherDelegate;
    EqManager clean (&otherDelegate);
    clean.setSampleRate (48000);
    clean.prepare (256, 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (int block = 0; block < 6; ++block)
    {
        for (bool immediate : {false, true})
        {
            engine.setDistance (block % 2 ? nan : inf, immediate);
            engine.setDistanceAttenuation (-inf, immediate);
            engine.setGain (nan, immediate);
            engine.setTemperature (nan, immediate);
            engine.setHumidity (inf, immediate);
        }

        auto signal = DspTest::randomSignal (256, std::uint32_t (block));
        auto expected = signal;
        engine.process (signal, 0);
        engine.advanceSmoothers (256);
        clean.process (expected, 0);
        clean.advanceSmoothers (256);

        for (double x : signal)
            ASSERT_TRUE (std::isfinite (x));

        ASSERT_EQ (signal, expected);
    }

    EXPECT_FALSE (engine.isSmoothing());
}

// With a rate of 0, a smoothed gain change must still arrive within three blocks without NaN,
// after which the engine no longer reports smoothing.
TEST_F (Engine, AtSampleRateZeroValuesStillArriveWithoutNotANumber)
{
    prepare (64, 1, 0);
    engine.setGain (0.5, false);

    for (int block = 0; block < 3; ++block)
    {
        std::vector<double> signal (64, 1.0);
        engine.process (signal, 0);
        engine.advanceSmoothers (64);

        for (double x : signal)
            ASSERT_TRUE (std::isfinite (x));
    }

    EXPECT_FALSE (engine.isSmoothing());
}

// The first process designs one kernel. A repeated prepare reuses it, while setSampleRate, even at
// the same rate, forces a new design.
TEST_F (Engine, EverySampleRateSetEmptiesTheCacheButPrepareKeepsIt)
{
    prepare (128, 1);
    std::vector<double> block (128, 0.0);
    engine.process (block, 0);
    const auto afterFirst = engine.getKernelDesignCount();
    EXPECT_EQ (afterFirst, 1u);

    engine.prepare (128, 1);
    engine.process (block, 0);
    EXPECT_EQ (engine.getKernelDesignCount(), afterFirst);

    engine.setSampleRate (48000);
    engine.process (block, 0);
    EXPECT_EQ (engine.getKernelDesignCount(), afterFirst + 1);
}

// The response to an impulse at tap 256, divided by the steady gain, gives the kernel's centre
// tap, which must change with the rate.
TEST_F (Engine, ChangingTheSampleRateDesignsForTheNewRate)
{
    prepare (1024, 1, 48000);
    std::vector<double> impulse (1024, 0.0);
    impulse[0] = 1.0;
    auto at48 = impulse;
    engine.process (at48, 0);

    engine.setSampleRate (44100);
    engine.prepare (1024, 1);
    auto at44 = impulse;
    engine.process (at44, 0);

    // The impulse response is the kernel times the attenuation at the defaults.
    EXPECT_NEAR (at48[256] / steadyGainAtDefaults, 0.558441, 5e-7);
    EXPECT_NEAR (at44[256] / steadyGainAtDefaults, 0.593918, 5e-7);
}

//==============================================================================
TEST_F (Engine, ResponseCurveFollowsTheAbsorptionAtTheDefaults)
{
    std::vector<double> curve (201);
    engine.getResponseCurve (curve, 201);
    EXPECT_NEAR (curve[0], -0.00029, 5e-6);
    EXPECT_NEAR (curve[200], -12.287, 5e-4); // at 19 324.34 Hz

    for (std::size_t i = 1; i < curve.size(); ++i)
        ASSERT_LT (curve[i], curve[i - 1]);
}

// With amount 0 the curve is exactly 0 dB everywhere, overwriting the 5.0 fill. A distance of
// 1e300 drives the response to its floor of exactly -10000.
TEST_F (Engine, ResponseCurveIsFlatWithNoWetShareAndFloorsAtSilence)
{
    delegate.amount = 0.0;
    std::vector<double> curve (10, 5.0);
    engine.getResponseCurve (curve, 10);
    EXPECT_EQ (curve, std::vector<double> (10, 0.0));

    delegate.amount = 1.0;
    delegate.distanceMetres = 1e300;
    EXPECT_EQ (engine.getResponseAt (10000.0), -10000.0);
}

// Asking for more points than the vector holds must write only the five there are. Negative and
// zero counts must be handled without failing.
TEST_F (Engine, ResponseCurveWritesNoFurtherThanItsOutput)
{
    std::vector<double> curve (5, 1.0);
    engine.getResponseCurve (curve, 201);
    EXPECT_NEAR (curve[0], -0.00029, 5e-6);

    engine.getResponseCurve (curve, -3);
    engine.getResponseCurve (curve, 0);
}

// Constructing with a null delegate must end the process; the empty pattern accepts any death
// message.
TEST (EngineConstruction, ANullDelegateEndsTheProgram)
{
    EXPECT_DEATH ({ EqManager engine (nullptr); }, "");
}
} // namespace
