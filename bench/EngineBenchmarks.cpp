// Engine cost per sample and channel at 48 kHz, side by side with a plain
// direct-form 512-tap FIR and, where JUCE is built, juce::dsp::Convolution
// with the same kernel. A custom main prints the ratios after the run.
//
// Everything runs in the floating-point mode of the plug-in's audio thread:
// denormals flushed to zero and read as zero. Every block starts from fresh
// noise, so no figure depends on a signal that decays block after block.

#include "ConvolutionAlgorithm.h"
#include "EngineConstants.h"
#include "EqManager.h"
#include "FixedAtmosphere.h"

#include <benchmark/benchmark.h>

#if BREVOLTA_BENCH_WITH_JUCE
#include <juce_dsp/juce_dsp.h>
#include <chrono>
#include <thread>
#endif

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
constexpr int sampleRateHz = 48000;
constexpr int numChannels = 2;
constexpr int blockSizes[] = {32, 64, 128, 256, 512, 1024, 4096};
constexpr int shortBlockSizes[] = {32, 64, 128, 256};
constexpr int taps = EngineConstants::kernelLength;

// The values at rest: the engine's starting distance in the plug-in's air.
constexpr double restingDistanceMetres = EngineConstants::startingDistanceMetres;
constexpr double temperatureCelsius = FixedAtmosphere::temperatureCelsius;
constexpr double humidityPercent = FixedAtmosphere::humidityPercent;

class BenchDelegate : public EqManagerDelegate
{
public:
    double getDistance() const override { return restingDistanceMetres; }
    double getTemperature() const override { return temperatureCelsius; }
    double getHumidity() const override { return humidityPercent; }
    double getAmount() const override { return 1.0; }
};

std::vector<double> noise (std::size_t length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-0.5, 0.5);
    std::vector<double> v (length);

    for (auto& x : v)
        x = distribution (generator);

    return v;
}

/** Sets the audio thread's floating-point mode for the calling thread: flush
    to zero and denormals are zero, as the processor has it while it runs the
    engine. Returns whether the processor offers the mode. */
bool useAudioThreadFloatingPointMode()
{
#if defined(__SSE2__)
    constexpr unsigned int flushToZero = 0x8000;
    constexpr unsigned int denormalsAreZero = 0x0040;
    _mm_setcsr (_mm_getcsr() | flushToZero | denormalsAreZero);
    return true;
#else
    return false;
#endif
}

std::vector<double> defaultKernel()
{
    BenchDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (sampleRateHz);
    std::vector<double> kernel (taps);
    engine.designNormalisedKernel (restingDistanceMetres, temperatureCelsius, humidityPercent, kernel.data());
    return kernel;
}

void setPerSampleCounter (benchmark::State& state, int blockSize)
{
    state.counters["ns_per_sample_ch"] =
        benchmark::Counter (double (blockSize) * numChannels * double (state.iterations()),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

//==============================================================================
// The engine as the processor drives it: targets set before every block, each
// channel processed, the ramps advanced after it.
void engineBlocks (benchmark::State& state, bool gliding, bool partitioned = true)
{
    const int blockSize = int (state.range (0));
    BenchDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (sampleRateHz);

    // The convolution chooses its paths when it is prepared.
    ConvolutionAlgorithm::allowPartitionedPath (partitioned);
    engine.prepare (blockSize, numChannels);
    ConvolutionAlgorithm::allowPartitionedPath (true);

    const auto input = noise (std::size_t (blockSize), 1);
    std::vector<std::vector<double>> channels (numChannels, input);
    int block = 0;

    auto runBlock = [&]
    {
        // Gliding: the distance is automated every block, so the values never
        // come to rest.
        const double distanceMetres =
            gliding ? 20.0 + 10.0 * double (block % 2) + 1e-3 * double (block % 1000) : restingDistanceMetres;
        engine.setDistance (distanceMetres, false);
        engine.setDistanceAttenuation (1.5, false);
        engine.setGain (1.0, false);
        engine.setTemperature (temperatureCelsius, false);
        engine.setHumidity (humidityPercent, false);

        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = channels[std::size_t (c)];
            std::memcpy (channel.data(), input.data(), sizeof (double) * input.size());
            engine.process (channel, c);
        }

        engine.advanceSmoothers (blockSize);
        ++block;
    };

    for (int i = 0; i < 8; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (channels[0].data());
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize);
}

void BM_EngineAtRest (benchmark::State& state)
{
    engineBlocks (state, false);
}

void BM_EngineGliding (benchmark::State& state)
{
    engineBlocks (state, true);
}

// The same short blocks without the partitioned convolution: what the
// partitioning gains at rest and what each new kernel's partition spectra
// cost while gliding.
void BM_EngineAtRestUnpartitioned (benchmark::State& state)
{
    engineBlocks (state, false, false);
}

void BM_EngineGlidingUnpartitioned (benchmark::State& state)
{
    engineBlocks (state, true, false);
}

//==============================================================================
// (a) The textbook direct-form FIR: a delay line per channel and one dot
// product of 512 taps per output sample.
class DirectFormFir
{
public:
    explicit DirectFormFir (std::vector<double> kernelToUse)
        : kernel (std::move (kernelToUse)), delay (2 * taps, 0.0)
    {
    }

    void process (double* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The delay line is kept twice so that the newest 512 inputs are
            // always contiguous.
            position = (position == 0 ? taps : position) - 1;
            delay[std::size_t (position)] = delay[std::size_t (position + taps)] = samples[i];

            double sum = 0.0;

            for (int j = 0; j < taps; ++j)
                sum += kernel[std::size_t (j)] * delay[std::size_t (position + j)];

            samples[i] = sum;
        }
    }

private:
    std::vector<double> kernel;
    std::vector<double> delay;
    int position = 0;
};

void BM_DirectFormFir (benchmark::State& state)
{
    const int blockSize = int (state.range (0));
    const auto kernel = defaultKernel();
    std::vector<DirectFormFir> filters (numChannels, DirectFormFir (kernel));
    const auto input = noise (std::size_t (blockSize), 1);
    std::vector<std::vector<double>> channels (numChannels, input);

    for (auto _ : state)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = channels[std::size_t (c)];
            std::memcpy (channel.data(), input.data(), sizeof (double) * input.size());
            filters[std::size_t (c)].process (channel.data(), blockSize);
        }

        benchmark::DoNotOptimize (channels[0].data());
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize);
}

#if BREVOLTA_BENCH_WITH_JUCE
//==============================================================================
// (b) JUCE's convolution in single precision with the same kernel.
void BM_JuceConvolution (benchmark::State& state)
{
    const int blockSize = int (state.range (0));
    const auto kernel = defaultKernel();

    juce::dsp::Convolution convolution;
    convolution.prepare ({double (sampleRateHz), juce::uint32 (blockSize), juce::uint32 (numChannels)});

    juce::AudioBuffer<float> impulse (1, taps);

    for (int i = 0; i < taps; ++i)
        impulse.setSample (0, i, float (kernel[std::size_t (i)]));

    convolution.loadImpulseResponse (std::move (impulse), double (sampleRateHz),
                                     juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::no);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    const auto input = noise (std::size_t (blockSize), 1);

    juce::AudioBuffer<float> fresh (numChannels, blockSize);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < blockSize; ++i)
            fresh.setSample (c, i, float (input[std::size_t (i)]));

    auto runBlock = [&]
    {
        buffer.makeCopyOf (fresh, true);
        juce::dsp::AudioBlock<float> block (buffer);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    // The kernel is installed by a background thread and then crossfaded in;
    // run until both have certainly happened.
    for (int i = 0; i < 100; ++i)
    {
        runBlock();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    for (int i = 0; i < 2 * sampleRateHz / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }

    setPerSampleCounter (state, blockSize);
}
#endif

//==============================================================================
void BM_KernelDesign (benchmark::State& state)
{
    BenchDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (sampleRateHz);
    std::vector<double> kernel (taps);
    double distanceMetres = 10.0;

    for (auto _ : state)
    {
        engine.designNormalisedKernel (distanceMetres, temperatureCelsius, humidityPercent, kernel.data());
        distanceMetres += 1e-6;
        benchmark::DoNotOptimize (kernel.data());
    }
}

void registerBenchmarks()
{
    auto sizes = [] (benchmark::internal::Benchmark* b)
    {
        for (int size : blockSizes)
            b->Arg (size);
    };

    benchmark::RegisterBenchmark ("EngineAtRest", BM_EngineAtRest)->Apply (sizes);
    benchmark::RegisterBenchmark ("EngineGliding", BM_EngineGliding)->Apply (sizes);

    for (int size : shortBlockSizes)
    {
        benchmark::RegisterBenchmark ("EngineAtRestUnpartitioned", BM_EngineAtRestUnpartitioned)->Arg (size);
        benchmark::RegisterBenchmark ("EngineGlidingUnpartitioned", BM_EngineGlidingUnpartitioned)
            ->Arg (size);
    }

    benchmark::RegisterBenchmark ("DirectFormFir", BM_DirectFormFir)->Apply (sizes);
#if BREVOLTA_BENCH_WITH_JUCE
    benchmark::RegisterBenchmark ("JuceConvolution", BM_JuceConvolution)->Apply (sizes);
#endif
    benchmark::RegisterBenchmark ("KernelDesign", BM_KernelDesign);
}

//==============================================================================
/** Prints the usual console output and keeps each run's figure for the table.
    With --benchmark_repetitions the table shows the median of the repetitions,
    which a busy machine disturbs far less than a single run. */
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::vector<double>> nsPerSampleRuns; // "name/size"
    std::vector<double> kernelDesignRuns;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;

            const auto name = run.benchmark_name();

            if (name.rfind ("KernelDesign", 0) == 0)
            {
                kernelDesignRuns.push_back (run.GetAdjustedCPUTime()); // per iteration, in ns
                continue;
            }

            const auto counter = run.counters.find ("ns_per_sample_ch");

            if (counter != run.counters.end())
                nsPerSampleRuns[name].push_back (counter->second.value * 1e9);
        }
    }
};

double median (std::vector<double> values)
{
    if (values.empty())
        return std::nan ("");

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

double lookup (const std::map<std::string, std::vector<double>>& table, const std::string& name, int size)
{
    const auto it = table.find (name + "/" + std::to_string (size));
    return it != table.end() ? median (it->second) : std::nan ("");
}

void printRatios (const CollectingReporter& reporter)
{
    const auto& t = reporter.nsPerSampleRuns;
    const bool haveJuce = !t.empty() && !std::isnan (lookup (t, "JuceConvolution", blockSizes[0]));

    std::printf ("\nEngine cost in ns per sample and channel (48 kHz, %d channels), and ratios\n",
                 numChannels);
    std::printf ("%6s %9s %9s %9s %9s | %10s %10s %12s\n", "block", "at rest", "gliding", "direct", "JUCE",
                 "direct/rest", "JUCE/rest", "glide/rest");

    for (int size : blockSizes)
    {
        const double rest = lookup (t, "EngineAtRest", size);
        const double glide = lookup (t, "EngineGliding", size);
        const double direct = lookup (t, "DirectFormFir", size);
        const double juce = lookup (t, "JuceConvolution", size);

        std::printf ("%6d %9.2f %9.2f %9.2f %9.2f | %10.1fx %9.1fx %11.2fx\n", size, rest, glide, direct,
                     haveJuce ? juce : std::nan (""), direct / rest, haveJuce ? juce / rest : std::nan (""),
                     glide / rest);
    }

    std::printf ("\nShort blocks with and without the partitioned convolution (ns per sample and channel)\n");
    std::printf ("%6s %9s %9s %10s | %9s %9s %10s\n", "block", "at rest", "gliding", "glide/rest", "at rest",
                 "gliding", "glide/rest");
    std::printf ("%6s %30s | %30s\n", "", "partitioned", "direct form or overlap-save");

    for (int size : shortBlockSizes)
    {
        const double rest = lookup (t, "EngineAtRest", size);
        const double glide = lookup (t, "EngineGliding", size);
        const double plainRest = lookup (t, "EngineAtRestUnpartitioned", size);
        const double plainGlide = lookup (t, "EngineGlidingUnpartitioned", size);
        std::printf ("%6d %9.2f %9.2f %9.2fx | %9.2f %9.2f %9.2fx\n", size, rest, glide, glide / rest,
                     plainRest, plainGlide, plainGlide / plainRest);
    }

    std::printf ("\nOne kernel design: %.2f us\n", median (reporter.kernelDesignRuns) / 1000.0);
    std::printf (
        "Targets: design < 2.5 us; at rest <= 25 ns at blocks of 32, 64 and 128 and never slower per\n"
        "sample than a smaller block; glide/rest <= 2 from 64 up; JUCE/rest > 1 at every size;\n"
        "direct/rest >= 10 from 256 up\n");

    if (!haveJuce)
        std::printf ("(built without JUCE: no comparison with juce::dsp::Convolution)\n");
}
} // namespace

int main (int argc, char** argv)
{
    registerBenchmarks();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Google Benchmark runs every benchmark on this thread.
    const bool audioMode = useAudioThreadFloatingPointMode();

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printRatios (reporter);
    std::printf ("%s\n", audioMode ? "Floating-point mode of the audio thread: denormals flushed to zero and "
                                     "read as zero (as the processor runs the engine)"
                                   : "This processor has no flush-to-zero mode: denormals were computed");
    benchmark::Shutdown();
    return 0;
}
