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

void ConvolutionAlgorithm::reset() noexcept
{
    workBuffer.reset();
    histories.clear();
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
    if (newMaxBlockSize > 0x7fffffff - (kernelLength - 1))
        return;

    const int sourceLength = newMaxBlockSize + kernelLength - 1;
    int bufferBytes = 0;

    if (brevoltaConvolveValidGetBufferSize (sourceLength, kernelLength, &bufferBytes) != ippStsNoErr)
        return;

    try
    {
        histories.assign (std::size_t (newNumChannels),
                          std::vector<double> (std::size_t (sourceLength), 0.0));
    }
    catch (const std::bad_alloc&)
    {
        histories.clear();
        return;
    }

    workBuffer.reset (ippsMalloc_8u (bufferBytes));

    if (workBuffer == nullptr ||
        brevoltaConvolveValidInit (sourceLength, kernelLength, workBuffer.get()) != ippStsNoErr)
    {
        reset();
        return;
    }

    numChannels = newNumChannels;
    maxBlockSize = newMaxBlockSize;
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
    auto& history = histories[std::size_t (channel)];
    constexpr int kept = kernelLength - 1;

    // The block goes behind the channel's last 511 samples; the input may be
    // the same memory as an output, so it is copied in before anything is
    // written.
    std::memmove (history.data() + kept, input, sizeof (double) * std::size_t (numSamples));

    brevoltaConvolveValid_64f (history.data(), numSamples + kept, kernels, numKernels, kernelLength, outputs,
                               workBuffer.get());

    std::memmove (history.data(), history.data() + numSamples, sizeof (double) * std::size_t (kept));
}
