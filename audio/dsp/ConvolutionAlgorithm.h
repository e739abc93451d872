#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/** Streaming FIR convolution of several channels with 512-tap kernels.

    Each channel keeps its last 511 input samples, so block after block the
    output is the running FIR sum y[m] = sum_j k[j] x[m - j], as if the whole
    signal had been filtered at once; the kernel may change from block to
    block. processAll applies several kernels to one block over the same
    history and gives each exactly what process would give.

    Nothing is allocated after prepare. Blocks longer than the prepared size
    are filtered in prepared-size pieces; unknown channels and calls on an
    unprepared instance leave the outputs untouched.
*/
class ConvolutionAlgorithm
{
public:
    static constexpr int kernelLength = 512;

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

    bool isPrepared() const noexcept { return workBuffer != nullptr; }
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

private:
    struct WorkBufferDeleter
    {
        void operator() (unsigned char* buffer) const noexcept;
    };

    void processPiece (const double* input, int numSamples, int channel, const double* const* kernels,
                       int numKernels, double* const* outputs) noexcept;

    int numChannels = 0;
    int maxBlockSize = 0;
    std::vector<std::vector<double>> histories;
    std::unique_ptr<unsigned char, WorkBufferDeleter> workBuffer;
};
