#pragma once

#include "BufferArena.h"
#include "KernelSpectrumCache.h"
#include "RealFftTables.h"

namespace brevolta
{

/** Uniformly partitioned overlap-save convolution for short blocks, streaming
    per channel.

    A block of n samples meets a kernel cut into P partitions of n taps. With
    an FFT of M >= 2n points, partition p applied to the spectrum of the M
    input samples that ended p blocks ago gives, in the last n points of the
    circular result, the contribution of taps pn .. pn + n - 1 to this block's
    outputs. So each channel keeps the spectra of its last P input segments (a
    frequency-domain delay line), and a block costs one forward and one inverse
    FFT of M points and P products of spectra per kernel, instead of the
    n x kernelLength multiply-adds of the direct form or one long FFT over the
    whole kernel.

    Each call gives what ValidConvolution gives for the same source (within
    rounding): source holds n + L - 1 samples, the channel's last L - 1 inputs
    followed by the block, and outputs[k] receives the block's n outputs with
    kernel k. Kernels may change from call to call; their partition spectra are
    kept (KernelSpectrumCache). continues says the block directly follows the
    channel's previous one; otherwise, and whenever n differs from that
    block's, the delay line is rebuilt from the history in source first. Equal
    inputs give bit-identical outputs however the kernels are grouped.

    prepare allocates; process allocates nothing, takes no lock and is for the
    audio thread.
*/
class PartitionedConvolution
{
public:
    // Block lengths this form serves. Below the lower end the direct form of
    // the valid-part convolution is as fast; above the upper one its single
    // transform of the whole kernel wins, because a partition would need as
    // large an FFT as the whole kernel does.
    static constexpr int smallestPartition = 16;
    static constexpr int largestPartition = 256;

    PartitionedConvolution() = default;
    PartitionedConvolution (const PartitionedConvolution&) = delete;
    PartitionedConvolution& operator= (const PartitionedConvolution&) = delete;

    /** The block lengths served for sources of up to maxSourceLength samples:
        false when there are none. */
    static bool getBlockLengthRange (int maxSourceLength, int kernelLength, int& minLength,
                                     int& maxLength) noexcept;

    /** Sizes everything for numChannels channels and sources of up to
        maxSourceLength samples; every delay line starts empty. False, leaving
        the instance unprepared, when no block length is served or memory is
        short. */
    bool prepare (int maxSourceLength, int kernelLength, int numChannels) noexcept;

    void release() noexcept;

    bool isPrepared() const noexcept { return arena.isAllocated(); }
    int getMinBlockLength() const noexcept { return minBlockLength; }
    int getMaxBlockLength() const noexcept { return maxBlockLength; }

    /** False, writing nothing, for a block length, channel or kernel length
        this instance was not prepared for, or when it is unprepared. */
    bool process (const double* source, int sourceLength, int channel, bool continues,
                  const double* const* kernels, int numKernels, int kernelLength,
                  double* const* outputs) noexcept;

private:
    void layOut (BufferArena&, std::size_t delayLineDoubles) noexcept;
    const double* kernelSpectra (const double* kernel, int partitionLength, const RealFft&) noexcept;

    struct Channel
    {
        double* delayLine = nullptr; // P spectra of M doubles: M/2 real parts, then M/2 imaginary
        int partitionLength = 0;     // 0: the delay line holds nothing yet
        int head = 0;                // slot of the newest input spectrum
    };

    // What a block works in: the transform's own arrays, the accumulated
    // spectra of two kernels at a time, and the four-lane batch transform's
    // 2 x 4 x M/2 doubles. Sized for the largest transform.
    struct Work
    {
        double* fftRe = nullptr;
        double* fftIm = nullptr;
        double* accRe[2] = {};
        double* accIm[2] = {};
        double* batch = nullptr;
    };

    BufferArena arena;
    RealFftTables transforms;
    KernelSpectrumCache spectra;
    Work work;
    Channel* channels = nullptr; // numChannels of them, in the arena
    int numChannels = 0;
    int kernelLength = 0;
    int minBlockLength = 0;
    int maxBlockLength = 0;
};

} // namespace brevolta
