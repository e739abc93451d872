#include "ValidConvolution.h"

#include "InstructionSet.h"
#include "RealFftSteps.h"
#include "SimdVectors.h"

#include <algorithm>
#include <cstring>

namespace brevolta
{

namespace
{
// Overlap-save uses transforms of 2, 4 or 8 times the kernel length (rounded
// up to a power of two).
constexpr int maxFftSizes = 3;

//==============================================================================
// Direct form, valid part only. Outputs are summed in groups, each in tap
// order, and the last few (fewer than a group) alone; which outputs go into
// groups depends on the output count only, so equal inputs give equal results.

// Groups of 4 x lanes outputs: enough independent sums to hide the latency of
// the additions.
template <int lanes>
BREVOLTA_SIMD_INLINE void directGroup (const double* __restrict newest, const double* __restrict kernel,
                                       int kernelLen, double* __restrict dst) noexcept
{
    Double4 acc[lanes] = {};

    for (int j = 0; j < kernelLen; ++j)
    {
        const double* x = newest - j;
        const Double4 k = {kernel[j], kernel[j], kernel[j], kernel[j]};

        for (int l = 0; l < lanes; ++l)
            acc[l] += k * load4 (x + 4 * l);
    }

    for (int l = 0; l < lanes; ++l)
        store4 (dst + 4 * l, acc[l]);
}

// One output alone, as eight interleaved partial sums over the taps: a single
// running sum would wait on every addition in turn.
BREVOLTA_SIMD_INLINE double directOne (const double* __restrict newest, const double* __restrict kernel,
                                       int kernelLen) noexcept
{
    Double4 acc0 = {}, acc1 = {};
    int j = 0;

    for (; j + 8 <= kernelLen; j += 8)
    {
        acc0 += load4 (kernel + j) * reversed4 (newest - j - 3);
        acc1 += load4 (kernel + j + 4) * reversed4 (newest - j - 7);
    }

    double sum = ((acc0[0] + acc1[0]) + (acc0[1] + acc1[1])) + ((acc0[2] + acc1[2]) + (acc0[3] + acc1[3]));

    for (; j < kernelLen; ++j)
        sum += kernel[j] * newest[-j];

    return sum;
}

BREVOLTA_SIMD_INLINE void directValid (const double* __restrict src, int numOutputs,
                                       const double* __restrict kernel, int kernelLen,
                                       double* __restrict dst) noexcept
{
    int m = 0;
    const double* newest = src + kernelLen - 1;

    for (; m + 32 <= numOutputs; m += 32)
        directGroup<8> (newest + m, kernel, kernelLen, dst + m);

    for (; m + 8 <= numOutputs; m += 8)
        directGroup<2> (newest + m, kernel, kernelLen, dst + m);

    // The last few outputs, fewer than a group.
    for (; m < numOutputs; ++m)
        dst[m] = directOne (newest + m, kernel, kernelLen);
}

/** The direct form of every kernel's outputs. */
void directValidAll (const double* src, int numOutputs, const double* const* kernels, int numKernels,
                     int kernelLength, double* const* outputs) noexcept
{
    dispatchInstructionSet (
        [&] (auto) BREVOLTA_INLINE_STEP
        {
            for (int k = 0; k < numKernels; ++k)
                directValid (src, numOutputs, kernels[k], kernelLength, outputs[k]);
        });
}

//==============================================================================
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void forwardRealImpl (const RealFft& fft, const double* input, int available, double* xr,
                                           double* xi) noexcept
{
    const int half = fft.half;
    const auto* reversal = fft.plan->getBitReversal();
    const int whole = std::min (half, std::max (0, available / 2));

    if (wideShuffles && half >= 16)
    {
        scatterWithFirstPass (fft, input, 0, 0, available);
        fft.plan->forwardAfterFirstPass (fft.re, fft.im);
    }
    else
    {
        for (int j = 0; j < whole; ++j)
        {
            const auto position = reversal[j];
            fft.re[position] = input[2 * j];
            fft.im[position] = input[2 * j + 1];
        }

        for (int j = whole; j < half; ++j)
        {
            const int even = 2 * j;
            const auto position = reversal[j];
            fft.re[position] = even < available ? input[even] : 0.0;
            fft.im[position] = even + 1 < available ? input[even + 1] : 0.0;
        }

        fft.plan->forward (fft.re, fft.im);
    }

    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;
    const double* re = fft.re;
    const double* im = fft.im;

    splitBins (re[0], im[0], re[0], im[0], c[0], s[0], xr[0], xi[0]);
    splitBins (re[0], im[0], re[0], im[0], c[half], s[half], xr[half], xi[half]);

    forEachMirroredBin (
        1, half, re, im, c, s, xr, xi,
        [](auto&&... bins) __attribute__ ((always_inline)) { splitBins (bins...); });
}

// Multiplies the real spectrum x by the kernel's and packs the product for the
// inverse, then runs it.
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void multiplyAndInverseImpl (const RealFft& fft, const double* xr, const double* xi,
                                                  const double* kr, const double* ki, double* yr,
                                                  double* yi) noexcept
{
    const int half = fft.half;
    const auto* reversal = fft.plan->getBitReversal();
    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;

    int b = 0;

    for (; b + 4 <= half + 1; b += 4)
    {
        const Double4 ar = load4 (xr + b), ai = load4 (xi + b), br = load4 (kr + b), bi = load4 (ki + b);
        store4 (yr + b, ar * br - ai * bi);
        store4 (yi + b, ar * bi + ai * br);
    }

    for (; b <= half; ++b)
    {
        yr[b] = xr[b] * kr[b] - xi[b] * ki[b];
        yi[b] = xr[b] * ki[b] + xi[b] * kr[b];
    }

    // Straight to the bit-reversed positions; the input's spectrum stays as it
    // was, for the next kernel.
    if (wideShuffles && half >= 16)
    {
        // Bin 0's mirror is bin M/2, which lies after the others.
        joinWithFirstPass (
            fft, [ yr, yi, half ](int k, Double4& zr, Double4& zi, Double4& mr, Double4& mi)
                     __attribute__ ((always_inline)) {
                         zr = load4 (yr + k);
                         zi = load4 (yi + k);
                         mr = reversed4 (yr + half - k - 3);
                         mi = reversed4 (yi + half - k - 3);
                     });

        fft.plan->forwardAfterFirstPass (fft.re, fft.im);
        return;
    }

    forEachMirroredBinReversed (
        0, half, yr, yi, c, s, reversal, fft.re, fft.im,
        [](auto&&... bins) __attribute__ ((always_inline)) { joinBins (bins...); });

    fft.plan->forward (fft.re, fft.im);
}

/** Twice the DFT of input (zero beyond available samples), bins 0 .. M/2. */
void forwardReal (const RealFft& fft, const double* input, int available, double* xr, double* xi) noexcept
{
    dispatchInstructionSet ([&] (auto wide) BREVOLTA_INLINE_STEP
                            { forwardRealImpl<decltype (wide)::value> (fft, input, available, xr, xi); });
}

/** M/2 times the inverse of x times the kernel spectrum k: even outputs in the
    imaginary array, odd in the real one. y (M/2 + 1 doubles each part) is
    scratch; x is left as it was. */
void multiplyAndInverse (const RealFft& fft, const double* xr, const double* xi, const double* kr,
                         const double* ki, double* yr, double* yi) noexcept
{
    dispatchInstructionSet ([&] (auto wide) BREVOLTA_INLINE_STEP
                            { multiplyAndInverseImpl<decltype (wide)::value> (fft, xr, xi, kr, ki, yr, yi); });
}
} // namespace

//==============================================================================
int ValidConvolution::chooseFftSize (int numOutputs, int kernelLength) noexcept
{
    if (kernelLength < 32 || numOutputs < 1)
        return 0;

    // Relative costs measured on x86-64: one direct multiply-add against one
    // point of a real FFT pass (forward and inverse together per point).
    constexpr double directCostPerTap = 0.077;
    constexpr double fftCostPerPointAndStage = 0.25;
    constexpr double fftCostPerPoint = 1.6;

    const double directCost = double (numOutputs) * double (kernelLength) * directCostPerTap;
    const int smallest = 2 * nextPowerOfTwo (kernelLength);
    double bestCost = directCost;
    int best = 0;

    for (int i = 0; i < maxFftSizes; ++i)
    {
        const int m = smallest << i;
        const int perSegment = m - kernelLength + 1;
        const int segments = (numOutputs + perSegment - 1) / perSegment;
        const double cost = double (segments) * double (m) *
                            (fftCostPerPointAndStage * double (log2Of (m)) + fftCostPerPoint);

        if (cost < bestCost)
        {
            bestCost = cost;
            best = m;
        }
    }

    return best;
}

void ValidConvolution::layOut (BufferArena& arena, int largestFftSize) noexcept
{
    const int smallest = 2 * nextPowerOfTwo (kernelLength);
    transforms.layOut (arena, smallest, std::min (maxFftSizes, log2Of (largestFftSize) - log2Of (smallest) + 1));

    const auto largestHalf = std::size_t (largestFftSize / 2);
    work.fftRe = arena.take<double> (largestHalf);
    work.fftIm = arena.take<double> (largestHalf);
    work.inputRe = arena.take<double> (largestHalf + 1);
    work.inputIm = arena.take<double> (largestHalf + 1);
    work.productRe = arena.take<double> (largestHalf + 1);
    work.productIm = arena.take<double> (largestHalf + 1);

    spectra.layOut (arena, kernelLength, 2 * (largestHalf + 1));
}

bool ValidConvolution::prepare (int newMaxSourceLength, int newKernelLength) noexcept
{
    release();

    if (newKernelLength < 1 || newMaxSourceLength < newKernelLength)
        return false;

    // Every FFT size that some output count up to the maximum may choose.
    const int maxOutputs = newMaxSourceLength - newKernelLength + 1;
    int largest = 0;

    for (int n = 1; n <= maxOutputs; ++n)
        largest = std::max (largest, chooseFftSize (n, newKernelLength));

    maxSourceLength = newMaxSourceLength;
    kernelLength = newKernelLength;

    // Only the direct form: nothing to allocate.
    if (largest == 0)
        return true;

    if (!arena.allocateFor ([&] (BufferArena& pieces) { layOut (pieces, largest); }))
    {
        release();
        return false;
    }

    transforms.build();
    spectra.clear();
    return true;
}

void ValidConvolution::release() noexcept
{
    arena.release();
    transforms = {};
    work = {};
    maxSourceLength = 0;
    kernelLength = 0;
}

int ValidConvolution::sizeIndexFor (int fftSize, int sourceLength, int kernelLen) const noexcept
{
    if (fftSize == 0 || !arena.isAllocated() || kernelLen != kernelLength || sourceLength > maxSourceLength)
        return -1;

    for (int i = 0; i < transforms.getNumSizes(); ++i)
        if (transforms.getSize (i) == fftSize)
            return i;

    return -1;
}

// The kernel's spectrum for FFT size M, scaled so that the product with
// forwardReal's output goes through multiplyAndInverse to the plain circular
// convolution.
const double* ValidConvolution::kernelSpectrum (const double* kernel, int sizeIndex) noexcept
{
    const int m = transforms.getSize (sizeIndex);

    return spectra.find (kernel, m,
                         [&] (double* spectrum)
                         {
                             const int half = m / 2;
                             forwardReal (transforms.get (sizeIndex, work.fftRe, work.fftIm), kernel,
                                          kernelLength, spectrum, spectrum + half + 1);

                             const double scale = 1.0 / (4.0 * double (m));

                             for (int k = 0; k < 2 * (half + 1); ++k)
                                 spectrum[k] *= scale;
                         });
}

bool ValidConvolution::process (const double* source, int sourceLength, const double* const* kernels,
                                int numKernels, int kernelLen, double* const* outputs) noexcept
{
    if (source == nullptr || kernels == nullptr || outputs == nullptr)
        return false;

    if (kernelLen < 1 || sourceLength < kernelLen || numKernels < 0)
        return false;

    const int numOutputs = sourceLength - kernelLen + 1;
    const int sizeIndex = sizeIndexFor (chooseFftSize (numOutputs, kernelLen), sourceLength, kernelLen);

    // Without a buffer prepared for this length the direct form still gives
    // the right outputs, only slower.
    if (sizeIndex < 0)
    {
        directValidAll (source, numOutputs, kernels, numKernels, kernelLen, outputs);
        return true;
    }

    // Overlap-save: each segment of M input samples gives M - kernelLength + 1
    // outputs. The input's transform is shared by all kernels.
    // No more kernels at once than the cache keeps spectra: a lookup pushes
    // out the least recently used entry, which must not be one this group
    // still reads.
    constexpr int maxKernelsAtOnce = KernelSpectrumCache::numEntries;
    const double* kernelSpectra[maxKernelsAtOnce];
    const int m = transforms.getSize (sizeIndex);
    const int half = m / 2;
    const int perSegment = m - kernelLen + 1;
    const auto fft = transforms.get (sizeIndex, work.fftRe, work.fftIm);

    for (int first = 0; first < numKernels; first += maxKernelsAtOnce)
    {
        const int count = std::min (maxKernelsAtOnce, numKernels - first);

        for (int k = 0; k < count; ++k)
            kernelSpectra[k] = kernelSpectrum (kernels[first + k], sizeIndex);

        for (int start = 0; start < numOutputs; start += perSegment)
        {
            const int segmentOutputs = std::min (perSegment, numOutputs - start);
            forwardReal (fft, source + start, sourceLength - start, work.inputRe, work.inputIm);

            for (int k = 0; k < count; ++k)
            {
                multiplyAndInverse (fft, work.inputRe, work.inputIm, kernelSpectra[k],
                                    kernelSpectra[k] + half + 1, work.productRe, work.productIm);

                // Output t of the segment is circular sample kernelLength - 1 + t:
                // even samples came out in the imaginary array, odd in the real.
                double* out = outputs[first + k] + start;
                int t = 0;
                int sample = kernelLen - 1;

                if ((sample & 1) != 0 && t < segmentOutputs)
                    out[t++] = fft.re[sample++ >> 1];

                const int pairs = (segmentOutputs - t) / 2;
                interleaveSamples (fft.im + (sample >> 1), fft.re + (sample >> 1), pairs, out + t);
                t += 2 * pairs;
                sample += 2 * pairs;

                if (t < segmentOutputs)
                    out[t] = fft.im[sample >> 1];
            }
        }
    }

    return true;
}

} // namespace brevolta
