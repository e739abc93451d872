#pragma once

#include "EngineConstants.h"
#include "EqManagerDelegate.h"
#include "KernelDesigner.h"
#include "ParameterRamp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace brevolta
{

class ConvolutionAlgorithm;

/** The air-absorption engine of one plug-in instance.

    Filters double-precision channel blocks in place with a 512-tap linear-phase
    FIR whose magnitude is the atmospheric absorption over the current distance,
    then scales them by the gain and a distance attenuation. Every setting delays
    the sound by 256 samples. While any smoothed value moves within a block, the
    block is filtered with the kernels for its start and end values and the two
    results are crossfaded linearly across the block.

    Protocol: construct, setSampleRate, prepare; then per block the setters,
    process once per channel (all channels with blocks of the same length), then
    advanceSmoothers with that length. setSampleRate and prepare may be repeated
    between blocks, never while process runs. The response functions may be
    called from any thread at any time.

    process never allocates, locks or throws. Blocks longer than the prepared
    size are filtered in prepared-size pieces; unknown channels, and everything
    before a successful prepare, pass through untouched.
*/
class EqManager
{
public:
    static constexpr int kernelLength = EngineConstants::kernelLength;
    static constexpr int kernelCentre = EngineConstants::kernelCentre;

    /** The delegate is not owned and must outlive the engine. A null delegate
        ends the program. */
    explicit EqManager (EqManagerDelegate* delegate);
    ~EqManager();

    EqManager (const EqManager&) = delete;
    EqManager& operator= (const EqManager&) = delete;

    /** Sets the design rate of the kernels and the rate of every ramp; empties
        the kernel cache, every time. */
    void setSampleRate (int sampleRateHz) noexcept;

    /** Sizes the buffers for blocks of up to blockSize samples on numChannels
        channels and restarts every channel's history from silence. A block size
        or channel count below 1 leaves the engine unprepared (pass-through). */
    void prepare (int blockSize, int numChannels);

    void setDistance (double distanceMetres, bool immediate) noexcept;
    void setDistanceAttenuation (double decibelsPerDoubling, bool immediate) noexcept;
    void setTemperature (double temperatureCelsius, bool immediate) noexcept;
    void setHumidity (double humidityPercent, bool immediate) noexcept;
    void setGain (double linearGain, bool immediate) noexcept;

    /** Filters one channel block in place; the block's length is its size. */
    void process (std::vector<double>& block, int channel) noexcept;

    /** The same for a block given as pointer and length. */
    void process (double* block, int numSamples, int channel) noexcept;

    /** Advances all six ramps by numSamples (call once per block, after every
        channel was processed). */
    void advanceSmoothers (int numSamples) noexcept;

    /** True while any smoothed value differs from its latest target. */
    bool isSmoothing() const noexcept;

    /** The ideal absorption response with the dry/wet mix, in dB, for the
        values the delegate gives (no attenuation, no gain). */
    double getResponseAt (double frequencyHz) const;

    /** Fills out[0 .. n-1] with the response at 2 x 10^(1 + 3i/n) Hz. Writes no
        further than out's size. */
    void getResponseCurve (std::vector<double>& out, int n) const;

    /** Writes the 512-tap absorption kernel for the given air, distance and
        sample rate into out (at least 512 doubles): the even magnitude spectrum
        brought to the time domain, centred on tap 256 and Blackman-windowed. */
    void designKernel (double temperatureCelsius, double humidityPercent, double distanceMetres,
                       int sampleRateHz, double* out) noexcept;

    /** designKernel at the engine's sample rate, scaled to a unit tap sum. */
    void designNormalisedKernel (double distanceMetres, double temperatureCelsius, double humidityPercent,
                                 double* out) noexcept;

    int getSampleRate() const noexcept { return sampleRateHz; }
    int getNumChannels() const noexcept { return numChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

    /** How many kernels were designed since construction (for tests and
        benchmarks of the cache). */
    std::uint64_t getKernelDesignCount() const noexcept { return kernelDesignCount; }

private:
    struct KernelCacheSlot
    {
        bool valid = false;
        std::vector<double> mixedKernel;
        std::vector<double> rawKernel;
        double distance = 0.0;
        double temperature = 0.0;
        double humidity = 0.0;
        double amount = 0.0;
        std::uint64_t version = 0; // changes with every change of mixedKernel
    };

    /** What a kernel buffer (kernel A or B) was last copied from, so that a
        lookup that finds the same kernel again needs no copy. */
    struct KernelSource
    {
        const KernelCacheSlot* slot = nullptr;
        std::uint64_t version = 0;
    };

    struct BlockGains
    {
        double start = 1.0;
        double end = 1.0;
    };

    /** The kernels and gains of one block, worked out by its first channel and
        used by the others: the values cannot move between the channels of a
        block without a setter or an advance, and both start a new plan. */
    struct BlockPlan
    {
        bool valid = false;
        std::uint64_t valuesVersion = 0;
        int numSamples = 0;
        bool oneKernel = true;
        BlockGains gains;
    };

    void getKernel (double* out, KernelSource& source, int offset) noexcept;
    void valuesChanged() noexcept { ++valuesVersion; }
    bool blockHasConstantValues (int numSamples) const noexcept;
    double gainAt (int offset) const noexcept;
    void processPiece (double* block, int pieceStart, int pieceLength, int blockLength, int channel,
                       bool oneKernel, BlockGains gains) noexcept;

    EqManagerDelegate* const delegate;
    std::unique_ptr<ConvolutionAlgorithm> convolution;
    std::array<KernelCacheSlot, 2> kernelCache;
    std::size_t lastUsedSlot = 1;
    std::vector<double> kernelA, kernelB;
    KernelSource kernelASource, kernelBSource;
    BlockPlan plan;
    std::uint64_t valuesVersion = 0;
    std::vector<double> filteredA, filteredB;
    int sampleRateHz = 0;
    int numChannels = 0;
    int maxBlockSize = 0;

    ParameterRamp distance, distanceAttenuation, amount, temperature, humidity, gain;

    KernelDesigner designer; // holds its own window and transform

    std::uint64_t kernelDesignCount = 0;
};

} // namespace brevolta
