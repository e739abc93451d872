#include "ConvolutionAlgorithm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace brevolta
{

ConvolutionAlgorithm::ConvolutionAlgorithm() = default;

ConvolutionAlgorithm::~ConvolutionAlgorithm()
{
    reset();
}

namespace
{
constexpr int kept = ConvolutionAlgorithm::kernelLength - 1;

// Room behind each channel's history beyond the longest block: the history is
// moved back to the front once in this many samples.
constexpr int historySlack = 4096;

std::atomic<bool> partitionedPathAllowed{true};
} // namespace

void ConvolutionAlgorithm::allowPartitionedPath (bool allow) noexcept
{
    partitionedPathAllowed.store (allow, std::memory_order_relaxed);
}

void ConvolutionAlgorithm::reset() noexcept
{
    prepared = false;
    valid.release();
    partitioned.release();
    channels.clear();
}

void ConvolutionAlgorithm::prepare (int newMaxBlockSize, int newNumChannels) noexcept
{
    reset();
    numChannels = 0;
    maxBlockSize = 0;

    if (newMaxBlockSize < 1 || newNumChannels < 1)
        return;

    // The longest first operand of a convolution: the block plus the 511
    // samples before it.
    if (newMaxBlockSize > 0x7fffffff - kept - historySlack)
        return;

    const int sourceLength = newMaxBlockSize + kept;

    try
    {
        channels.resize (std::size_t (newNumChannels));

        for (auto& channel : channels)
            channel.history.assign (std::size_t (sourceLength + historySlack), 0.0);
    }
    catch (const std::bad_alloc&)
    {
        channels.clear();
        return;
    }

    if (!valid.prepare (sourceLength, kernelLength))
    {
        reset();
        return;
    }

    // Short blocks take the partitioned path; without its memory every block
    // takes the valid-part path.
    if (partitionedPathAllowed.load (std::memory_order_relaxed))
        partitioned.prepare (sourceLength, kernelLength, newNumChannels);

    prepared = true;
    numChannels = newNumChannels;
    maxBlockSize = newMaxBlockSize;
    historyCapacity = sourceLength + historySlack;
}

void ConvolutionAlgorithm::process (const double* input, int numSamples, int channel, const double* kernel,
                                    double* output) noexcept
{
    processAll (input, numSamples, channel, &kernel, 1, &output);
}

void ConvolutionAlgorithm::processAll (const double* input, int numSamples, int channel,
                                       const double* const* kernels, int numKernels,
                                       double* const* outputs) noexcept
{
    if (!isPrepared() || channel < 0 || channel >= numChannels || numSamples < 1 || input == nullptr ||
        numKernels < 1 || numKernels > maxKernels)
        return;

    for (int start = 0, length = 0; start < numSamples; start += length)
    {
        length = std::min (maxBlockSize, numSamples - start);
        double* pieceOutputs[maxKernels];

        for (int k = 0; k < numKernels; ++k)
            pieceOutputs[k] = outputs[k] + start;

        processPiece (input + start, length, channel, kernels, numKernels, pieceOutputs);
    }
}

void ConvolutionAlgorithm::processPiece (const double* input, int numSamples, int channel,
                                         const double* const* kernels, int numKernels,
                                         double* const* outputs) noexcept
{
    auto& state = channels[std::size_t (channel)];

    if (state.start + kept + numSamples > historyCapacity)
    {
        std::memmove (state.history.data(), state.history.data() + state.start,
                      sizeof (double) * std::size_t (kept));
        state.start = 0;
    }

    // The block goes behind the channel's last 511 samples; the input may be
    // the same memory as an output, so it is copied in before anything is
    // written.
    double* source = state.history.data() + state.start;
    std::memcpy (source + kept, input, sizeof (double) * std::size_t (numSamples));
    state.start += numSamples;

    if (numSamples >= partitioned.getMinBlockLength() && numSamples <= partitioned.getMaxBlockLength() &&
        partitioned.process (source, numSamples + kept, channel, state.delayLineContinues, kernels, numKernels,
                             kernelLength, outputs))
    {
        state.delayLineContinues = true;
        return;
    }

    state.delayLineContinues = false;
    valid.process (source, numSamples + kept, kernels, numKernels, kernelLength, outputs);
}

} // namespace brevolta
