#include "IppStandIn.h"

#include "BufferAlignment.h"
#include "FftPlan.h"
#include "InstructionSet.h"
#include "RealFftSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
constexpr std::uint64_t layoutMagic = 0x4272764376616c31ull; // "BrvCval1"
constexpr int maxFftSizes = 3;
constexpr int numCacheEntries = 4;

using namespace ippstandin;

//==============================================================================
// Direct form, valid part only. Outputs are summed in groups, each in tap
// order, and the last few (fewer than a group) alone; which outputs go into
// groups depends on the output count only, so equal inputs give equal results.

// Groups of 4 x lanes outputs: enough independent sums to hide the latency of
// the additions.
template <int lanes>
BREVOLTA_CONV_INLINE void directGroup (const double* __restrict newest, const double* __restrict kernel,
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
BREVOLTA_CONV_INLINE double directOne (const double* __restrict newest, const double* __restrict kernel,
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

BREVOLTA_CONV_INLINE void directValid (const double* __restrict src, int numOutputs,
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

void directValidBaseline (const double* src, int numOutputs, const double* kernel, int kernelLen,
                          double* dst) noexcept
{
    directValid (src, numOutputs, kernel, kernelLen, dst);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__ ((target ("avx2"))) void
directValidAvx2 (const double* src, int numOutputs, const double* kernel, int kernelLen, double* dst) noexcept
{
    directValid (src, numOutputs, kernel, kernelLen, dst);
}
#endif

void runDirectValid (const double* src, int numOutputs, const double* kernel, int kernelLen,
                     double* dst) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (ippstandin::useAvx2())
    {
        directValidAvx2 (src, numOutputs, kernel, kernelLen, dst);
        return;
    }
#endif
    directValidBaseline (src, numOutputs, kernel, kernelLen, dst);
}

//==============================================================================
// Algorithm choice: a function of the output count and kernel length alone.
// Returns 0 for the direct form, else the real FFT size of overlap-save.
int chooseFftSize (int numOutputs, int kernelLen) noexcept
{
    if (kernelLen < 32 || numOutputs < 1)
        return 0;

    // Relative costs measured on x86-64: one direct multiply-add against one
    // point of a real FFT pass (forward and inverse together per point).
    constexpr double directCostPerTap = 0.077;
    constexpr double fftCostPerPointAndStage = 0.25;
    constexpr double fftCostPerPoint = 1.6;

    const double directCost = double (numOutputs) * double (kernelLen) * directCostPerTap;
    const int smallest = 2 * nextPowerOfTwo (kernelLen);
    double bestCost = directCost;
    int best = 0;

    for (int i = 0; i < maxFftSizes; ++i)
    {
        const int m = smallest << i;
        const int perSegment = m - kernelLen + 1;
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

//==============================================================================
// Layout of the valid-convolution buffer. Everything lives in the caller's
// buffer; offsets are from its first 64-byte boundary.
struct CacheEntry
{
    int fftSize;
    std::uint64_t lastUse;
    std::size_t kernelOffset;
    std::size_t spectrumOffset;
};

struct Layout
{
    std::uint64_t magic;
    int maxSrcLen;
    int kernelLen;
    int numSizes;
    int fftSizes[maxFftSizes];
    std::size_t planOffsets[maxFftSizes];     // FftPlan objects
    std::size_t tableOffsets[maxFftSizes];    // their tables
    std::size_t rotationOffsets[maxFftSizes]; // cos, sin of 2 pi k / M for k = 0 .. M/2
    std::size_t workOffset;                   // re, im: M/2 each; four spectra of M/2 + 1 each
    std::size_t totalBytes;
    std::uint64_t clock;
    CacheEntry entries[numCacheEntries];
};

bool computeLayout (int maxSrcLen, int kernelLen, Layout& layout) noexcept
{
    if (maxSrcLen < 1 || kernelLen < 1 || maxSrcLen < kernelLen)
        return false;

    layout = {};
    layout.magic = layoutMagic;
    layout.maxSrcLen = maxSrcLen;
    layout.kernelLen = kernelLen;

    const int maxOutputs = maxSrcLen - kernelLen + 1;

    // Every FFT size that some output count up to the maximum may choose.
    int largest = 0;

    for (int n = 1; n <= maxOutputs; ++n)
        largest = std::max (largest, chooseFftSize (n, kernelLen));

    if (largest > 0)
    {
        for (int m = 2 * nextPowerOfTwo (kernelLen); m <= largest && layout.numSizes < maxFftSizes; m *= 2)
            layout.fftSizes[layout.numSizes++] = m;
    }

    std::size_t offset = roundUp (sizeof (Layout));

    for (int i = 0; i < layout.numSizes; ++i)
    {
        const int half = layout.fftSizes[i] / 2;
        layout.planOffsets[i] = offset;
        offset += roundUp (sizeof (ippstandin::FftPlan));
        layout.tableOffsets[i] = offset;
        offset += roundUp (ippstandin::FftPlan::tableBytes (half));
        layout.rotationOffsets[i] = offset;
        offset += roundUp (2 * sizeof (double) * std::size_t (half + 1));
    }

    if (layout.numSizes > 0)
    {
        const int half = largest / 2;
        layout.workOffset = offset;
        offset += roundUp (sizeof (double) * (2 * std::size_t (half) + 4 * std::size_t (half + 1)));

        for (auto& entry : layout.entries)
        {
            entry.fftSize = 0;
            entry.kernelOffset = offset;
            offset += roundUp (sizeof (double) * std::size_t (kernelLen));
            entry.spectrumOffset = offset;
            offset += roundUp (2 * sizeof (double) * std::size_t (half + 1));
        }
    }

    layout.totalBytes = offset;
    return true;
}

template <bool wideShuffles>
BREVOLTA_CONV_INLINE void forwardRealImpl (const RealFft& fft, const double* input, int available, double* xr,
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
BREVOLTA_CONV_INLINE void multiplyAndInverseImpl (const RealFft& fft, const double* xr, const double* xi,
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

void forwardRealBaseline (const RealFft& fft, const double* input, int available, double* xr,
                          double* xi) noexcept
{
    forwardRealImpl<false> (fft, input, available, xr, xi);
}

void multiplyAndInverseBaseline (const RealFft& fft, const double* xr, const double* xi, const double* kr,
                                 const double* ki, double* yr, double* yi) noexcept
{
    multiplyAndInverseImpl<false> (fft, xr, xi, kr, ki, yr, yi);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__ ((target ("avx2"))) void forwardRealAvx2 (const RealFft& fft, const double* input,
                                                        int available, double* xr, double* xi) noexcept
{
    forwardRealImpl<true> (fft, input, available, xr, xi);
}

__attribute__ ((target ("avx2"))) void multiplyAndInverseAvx2 (const RealFft& fft, const double* xr,
                                                               const double* xi, const double* kr,
                                                               const double* ki, double* yr,
                                                               double* yi) noexcept
{
    multiplyAndInverseImpl<true> (fft, xr, xi, kr, ki, yr, yi);
}
#endif

/** Twice the DFT of input (zero beyond available samples), bins 0 .. M/2. */
void forwardReal (const RealFft& fft, const double* input, int available, double* xr, double* xi) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (ippstandin::useAvx2())
        return forwardRealAvx2 (fft, input, available, xr, xi);
#endif
    forwardRealBaseline (fft, input, available, xr, xi);
}

/** M/2 times the inverse of x times the kernel spectrum k: even outputs in the
    imaginary array, odd in the real one. y (M/2 + 1 doubles each part) is
    scratch; x is left as it was. */
void multiplyAndInverse (const RealFft& fft, const double* xr, const double* xi, const double* kr,
                         const double* ki, double* yr, double* yi) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (ippstandin::useAvx2())
        return multiplyAndInverseAvx2 (fft, xr, xi, kr, ki, yr, yi);
#endif
    multiplyAndInverseBaseline (fft, xr, xi, kr, ki, yr, yi);
}

struct ValidConvolution
{
    Layout* layout;
    Ipp8u* base;

    template <typename T> T* at (std::size_t offset) const noexcept
    {
        return reinterpret_cast<T*> (base + offset);
    }

    RealFft realFft (int sizeIndex) const noexcept
    {
        const int half = layout->fftSizes[sizeIndex] / 2;
        auto* work = at<double> (layout->workOffset);
        return {at<ippstandin::FftPlan> (layout->planOffsets[sizeIndex]),
                at<double> (layout->rotationOffsets[sizeIndex]), work, work + half, half};
    }

    double* spectrumWork (int which) const noexcept
    {
        const int largestHalf = layout->fftSizes[layout->numSizes - 1] / 2;
        return at<double> (layout->workOffset) + 2 * largestHalf + which * (largestHalf + 1);
    }

    // The kernel's spectrum for FFT size M, scaled so that the product with
    // forwardReal's output goes through multiplyAndInverse to the plain circular
    // convolution. Kept by content, least recently used out first.
    const double* kernelSpectrum (const double* kernel, int sizeIndex) const noexcept
    {
        const int m = layout->fftSizes[sizeIndex];
        const int half = m / 2;
        const int kernelLen = layout->kernelLen;
        const auto kernelBytes = sizeof (double) * std::size_t (kernelLen);
        const auto now = ++layout->clock;

        for (auto& entry : layout->entries)
        {
            if (entry.fftSize == m && std::memcmp (at<double> (entry.kernelOffset), kernel, kernelBytes) == 0)
            {
                entry.lastUse = now;
                return at<double> (entry.spectrumOffset);
            }
        }

        CacheEntry* victim = &layout->entries[0];

        for (auto& entry : layout->entries)
            if (entry.lastUse < victim->lastUse)
                victim = &entry;

        auto* spectrum = at<double> (victim->spectrumOffset);
        std::memcpy (at<double> (victim->kernelOffset), kernel, kernelBytes);
        forwardReal (realFft (sizeIndex), kernel, kernelLen, spectrum, spectrum + half + 1);

        const double scale = 1.0 / (4.0 * double (m));

        for (int k = 0; k < 2 * (half + 1); ++k)
            spectrum[k] *= scale;

        victim->fftSize = m;
        victim->lastUse = now;
        return spectrum;
    }
};

bool findLayout (Ipp8u* buffer, ValidConvolution& conv) noexcept
{
    if (buffer == nullptr)
        return false;

    auto* base = alignUp (buffer);
    auto* layout = reinterpret_cast<Layout*> (base);

    if (layout->magic != layoutMagic)
        return false;

    conv = {layout, base};
    return true;
}
} // namespace

//==============================================================================
IppStatus ippsConvolveGetBufferSize (int src1Len, int src2Len, IppDataType dataType, IppEnum algType,
                                     int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;

    if (src1Len < 1 || src2Len < 1)
        return ippStsSizeErr;

    if (dataType != ipp64f)
        return ippStsDataTypeErr;

    if (algType != ippAlgAuto && algType != ippAlgDirect && algType != ippAlgFFT)
        return ippStsAlgTypeErr;

    *pBufferSize = 0;
    return ippStsNoErr;
}

IppStatus ippsConvolve_64f (const Ipp64f* pSrc1, int src1Len, const Ipp64f* pSrc2, int src2Len, Ipp64f* pDst,
                            IppEnum algType, Ipp8u*)
{
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;

    if (src1Len < 1 || src2Len < 1)
        return ippStsSizeErr;

    if (algType != ippAlgAuto && algType != ippAlgDirect && algType != ippAlgFFT)
        return ippStsAlgTypeErr;

    const int outputs = src1Len + src2Len - 1;

    for (int i = 0; i < outputs; ++i)
    {
        const int first = std::max (0, i - src1Len + 1);
        const int last = std::min (i, src2Len - 1);
        double acc = 0.0;

        for (int j = first; j <= last; ++j)
            acc += pSrc2[j] * pSrc1[i - j];

        pDst[i] = acc;
    }

    return ippStsNoErr;
}

//==============================================================================
IppStatus brevoltaConvolveValidGetBufferSize (int maxSrcLen, int kernelLen, int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;

    Layout layout;

    if (!computeLayout (maxSrcLen, kernelLen, layout))
        return ippStsSizeErr;

    const auto bytes = 64 + layout.totalBytes;

    if (bytes > std::size_t (0x7fffffff))
        return ippStsSizeErr;

    *pBufferSize = int (bytes);
    return ippStsNoErr;
}

IppStatus brevoltaConvolveValidInit (int maxSrcLen, int kernelLen, Ipp8u* pBuffer)
{
    if (pBuffer == nullptr)
        return ippStsNullPtrErr;

    Layout layout;

    if (!computeLayout (maxSrcLen, kernelLen, layout))
        return ippStsSizeErr;

    auto* base = alignUp (pBuffer);
    std::memcpy (base, &layout, sizeof (Layout));

    for (int i = 0; i < layout.numSizes; ++i)
    {
        const int m = layout.fftSizes[i];
        const int half = m / 2;
        auto* plan = new (base + layout.planOffsets[i]) ippstandin::FftPlan();
        plan->init (half, base + layout.tableOffsets[i]);

        fillRotation (reinterpret_cast<double*> (base + layout.rotationOffsets[i]), m);
    }

    return ippStsNoErr;
}

IppStatus brevoltaConvolveValid_64f (const Ipp64f* pSrc, int srcLen, const Ipp64f* const* pKernels,
                                     int numKernels, int kernelLen, Ipp64f* const* pDst, Ipp8u* pBuffer)
{
    if (pSrc == nullptr || pKernels == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;

    if (kernelLen < 1 || srcLen < kernelLen || numKernels < 0)
        return ippStsSizeErr;

    const int numOutputs = srcLen - kernelLen + 1;
    const int m = chooseFftSize (numOutputs, kernelLen);
    ValidConvolution conv{};
    int sizeIndex = -1;

    if (m > 0 && findLayout (pBuffer, conv) && conv.layout->kernelLen == kernelLen &&
        srcLen <= conv.layout->maxSrcLen)
    {
        for (int i = 0; i < conv.layout->numSizes; ++i)
            if (conv.layout->fftSizes[i] == m)
                sizeIndex = i;
    }

    // Without a buffer prepared for this length the direct form still gives
    // the right outputs, only slower.
    if (m == 0 || sizeIndex < 0)
    {
        for (int k = 0; k < numKernels; ++k)
            runDirectValid (pSrc, numOutputs, pKernels[k], kernelLen, pDst[k]);

        return ippStsNoErr;
    }

    // Overlap-save: each segment of M input samples gives M - kernelLen + 1
    // outputs. The input's transform is shared by all kernels.
    // No more kernels at once than the cache keeps spectra: a lookup pushes
    // out the least recently used entry, which must not be one this group
    // still reads.
    constexpr int maxKernelsAtOnce = numCacheEntries;
    const double* spectra[maxKernelsAtOnce];
    const int half = m / 2;
    const int perSegment = m - kernelLen + 1;
    const auto fft = conv.realFft (sizeIndex);
    double* xr = conv.spectrumWork (0);
    double* xi = conv.spectrumWork (1);
    double* yr = conv.spectrumWork (2);
    double* yi = conv.spectrumWork (3);

    for (int first = 0; first < numKernels; first += maxKernelsAtOnce)
    {
        const int count = std::min (maxKernelsAtOnce, numKernels - first);

        for (int k = 0; k < count; ++k)
            spectra[k] = conv.kernelSpectrum (pKernels[first + k], sizeIndex);

        for (int start = 0; start < numOutputs; start += perSegment)
        {
            const int outputs = std::min (perSegment, numOutputs - start);
            forwardReal (fft, pSrc + start, srcLen - start, xr, xi);

            for (int k = 0; k < count; ++k)
            {
                multiplyAndInverse (fft, xr, xi, spectra[k], spectra[k] + half + 1, yr, yi);

                // Output t of the segment is circular sample kernelLen - 1 + t:
                // even samples came out in the imaginary array, odd in the real.
                double* out = pDst[first + k] + start;
                int t = 0;
                int sample = kernelLen - 1;

                if ((sample & 1) != 0 && t < outputs)
                    out[t++] = fft.re[sample++ >> 1];

                const int pairs = (outputs - t) / 2;
                interleaveSamples (fft.im + (sample >> 1), fft.re + (sample >> 1), pairs, out + t);
                t += 2 * pairs;
                sample += 2 * pairs;

                if (t < outputs)
                    out[t] = fft.im[sample >> 1];
            }
        }
    }

    return ippStsNoErr;
}

//==============================================================================
void ippstandin::fillRotation (double* rotation, int fftSize) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    const int half = fftSize / 2;

    for (int k = 0; k <= half; ++k)
    {
        const double angle = 2.0 * pi * double (k) / double (fftSize);
        rotation[k] = std::cos (angle);
        rotation[half + 1 + k] = std::sin (angle);
    }
}
