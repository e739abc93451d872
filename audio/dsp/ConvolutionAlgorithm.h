#pragma once

#include "EngineConstants.h"
#include "PartitionedConvolution.h"
#include "ValidConvolution.h"

#include <cstddef>
#include <vector>

namespace brevolta
{

/** Streaming FIR convolution of several channels with 512-tap kernels.

    Each channel keeps its last 511 input samples, so block after block the
    output is the running FIR sum y[m] = sum_j k[j] x[m - j], as if the whole
    signal had been filtered at once; the kernel may change from block to
    block. processAll applies several kernels to one block over the same
    history and gives each exactly what process would give.

    Short blocks go through a uniformly partitioned FFT convolution
    (PartitionedConvolution), whose per-channel delay line of input spectra
    follows the time-domain history; other lengths, and every block when its
    memory could not be had, through the valid part of a linear convolution
    over the history (ValidConvolution). A block whose length differs
    from the previous one's, or that follows a block of the other path, has its
    delay line rebuilt from the history first, so any sequence of block lengths
    gives the running FIR sum within rounding.

    prepare allocates everything; process and processAll allocate nothing and
    are for the audio thread. Blocks longer than the prepared size are filtered
    in prepared-size pieces; unknown channels and calls on an unprepared
    instance leave the outputs untouched.
*/
class ConvolutionAlgorithm
{
public:
    static constexpr int kernelLength = EngineConstants::kernelLength;

    ConvolutionAlgorithm();
    ~ConvolutionAlgorithm();

    ConvolutionAlgorithm (const ConvolutionAlgorithm&) = delete;
    ConvolutionAlgorithm& operator= (const ConvolutionAlgorithm&) = delete;

    /** Sizes everything for blocks of up to maxBlockSize samples on numChannels
        channels; every history restarts at zero. Either count below 1, or an
        allocation that fails, leaves the instance unprepared. */
    void prepare (int maxBlockSize, int numChannels) noexcept;

    /** Releases the prepared buffers; the instance becomes unprepared. */
    void reset() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Filters numSamples of input into output (numSamples doubles) with one kernel. */
    void process (const double* input, int numSamples, int channel, const double* kernel,
                  double* output) noexcept;

    /** Filters one block with numKernels kernels (at most maxKernels) into
        outputs[k]; the history advances once. */
    void processAll (const double* input, int numSamples, int channel, const double* const* kernels,
                     int numKernels, double* const* outputs) noexcept;

    static constexpr int maxKernels = 4;

    /** Whether the last prepare set up the partitioned path for short blocks. */
    bool hasPartitionedPath() const noexcept { return partitioned.isPrepared(); }

    /** With false, later prepares leave the partitioned path out, as when its
        memory cannot be had, until this is called with true. Lets a test and
        the benchmark run every block through the valid-part path. */
    static void allowPartitionedPath (bool allow) noexcept;

private:

    // One channel's input. The block goes behind the last 511 samples, which
    // begin at start; start moves on by every block and returns to the front
    // only when the room behind it runs out, so the history is moved once in
    // many blocks rather than after every one.
    struct Channel
    {
        std::vector<double> history;
        int start = 0;
        bool delayLineContinues = false; // the previous block went through the partitioned path
    };

    void processPiece (const double* input, int numSamples, int channel, const double* const* kernels,
                       int numKernels, double* const* outputs) noexcept;

    int numChannels = 0;
    int maxBlockSize = 0;
    int historyCapacity = 0;
    bool prepared = false;
    std::vector<Channel> channels;
    ValidConvolution valid;
    PartitionedConvolution partitioned;
};

} // namespace brevolta
