#include "ConvolutionAlgorithm.h"

#include "IppLayer.h"

#include <algorithm>
#include <cstring>
#include <new>

void ConvolutionAlgorithm::WorkBufferDeleter::operator() (unsigned char* buffer) const noexcept
{
    ippsFree (buffer);
}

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
} // namespace

void ConvolutionAlgorithm::reset() noexcept
{
    workBuffer.reset();
    partitionedBuffer.reset();
    channels.clear();
    minPartitionedLength = 0;
    maxPartitionedLength = -1;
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
    int bufferBytes = 0;

    if (brevoltaConvolveValidGetBufferSize (sourceLength, kernelLength, &bufferBytes) != ippStsNoErr)
        return;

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

    workBuffer.reset (ippsMalloc_8u (bufferBytes));

    if (workBuffer == nullptr ||
        brevoltaConvolveValidInit (sourceLength, kernelLength, workBuffer.get()) != ippStsNoErr)
    {
        reset();
        return;
    }

    // Short blocks take the partitioned path where it exists; without it (the
    // real library, or memory short) every block takes the valid-part path.
    int minLength = 0, maxLength = 0, partitionedBytes = 0;

    if (brevoltaConvolvePartitionedGetRange (sourceLength, kernelLength, &minLength, &maxLength) ==
            ippStsNoErr &&
        brevoltaConvolvePartitionedGetBufferSize (sourceLength, kernelLength, newNumChannels,
                                                  &partitionedBytes) == ippStsNoErr)
    {
        partitionedBuffer.reset (ippsMalloc_8u (partitionedBytes));

        if (partitionedBuffer != nullptr &&
            brevoltaConvolvePartitionedInit (sourceLength, kernelLength, newNumChannels,
                                             partitionedBuffer.get()) == ippStsNoErr)
        {
            minPartitionedLength = minLength;
            maxPartitionedLength = maxLength;
        }
        else
        {
            partitionedBuffer.reset();
        }
    }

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

    if (numSamples >= minPartitionedLength && numSamples <= maxPartitionedLength &&
        brevoltaConvolvePartitioned_64f (source, numSamples + kept, channel, state.delayLineContinues ? 1 : 0,
                                         kernels, numKernels, kernelLength, outputs,
                                         partitionedBuffer.get()) == ippStsNoErr)
    {
        state.delayLineContinues = true;
        return;
    }

    state.delayLineContinues = false;
    brevoltaConvolveValid_64f (source, numSamples + kept, kernels, numKernels, kernelLength, outputs,
                               workBuffer.get());
}
