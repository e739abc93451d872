// Uniformly partitioned overlap-save convolution for short blocks (see the
// header for how it works).
//
// Spectra are packed in M/2 complex slots: slot 0 holds the two real bins, DC
// in its real part and M/2 in its imaginary part, so that every other slot is
// an ordinary complex product and the slot count is a multiple of four.

#include "PartitionedConvolution.h"

#include "InstructionSet.h"
#include "Radix4Butterfly.h"
#include "RealFftSteps.h"
#include "SimdVectors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace brevolta
{

namespace
{
int fftSizeFor (int partLen) noexcept
{
    return nextPowerOfTwo (2 * partLen);
}

int partitionsFor (int partLen, int kernelLen) noexcept
{
    return (kernelLen + partLen - 1) / partLen;
}

/** Doubles of P packed spectra of M points: M/2 real parts, then M/2 imaginary. */
std::size_t spectraDoubles (int partLen, int kernelLen) noexcept
{
    return std::size_t (partitionsFor (partLen, kernelLen)) * std::size_t (fftSizeFor (partLen));
}

//==============================================================================
// The steps below are compiled once for the baseline instruction set and once
// for AVX2; both run the same operations in the same order.

/** The packed spectrum (twice the DFT) of the M-point segment s[t] =
    data[offset + t] for t < length, zero where that lies outside data or
    t >= length. */
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void forwardPackedImpl (const RealFft& fft, const double* data, int dataLen, int offset,
                                             int length, double* outRe, double* outIm) noexcept
{
    const int half = fft.half;
    const auto* reversal = fft.plan->getBitReversal();
    const int first = std::max (0, -offset);
    const int end = std::min (length, dataLen - offset);

    if (wideShuffles && half >= 16)
    {
        scatterWithFirstPass (fft, data, offset, first, end);
        fft.plan->forwardAfterFirstPass (fft.re, fft.im);
    }
    else
    {
        std::memset (fft.re, 0, sizeof (double) * std::size_t (half));
        std::memset (fft.im, 0, sizeof (double) * std::size_t (half));

        int t = first;

        if ((t & 1) != 0 && t < end)
        {
            fft.im[reversal[t >> 1]] = data[offset + t];
            ++t;
        }

        for (; t + 1 < end; t += 2)
        {
            const auto position = reversal[t >> 1];
            fft.re[position] = data[offset + t];
            fft.im[position] = data[offset + t + 1];
        }

        if (t < end)
            fft.re[reversal[t >> 1]] = data[offset + t];

        fft.plan->forward (fft.re, fft.im);
    }

    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;
    const double* re = fft.re;
    const double* im = fft.im;
    double ignored = 0.0;

    splitBins (re[0], im[0], re[0], im[0], c[0], s[0], outRe[0], ignored);
    splitBins (re[0], im[0], re[0], im[0], c[half], s[half], outIm[0], ignored);

    forEachMirroredBin (
        1, half, re, im, c, s, outRe, outIm,
        [](auto&&... bins) __attribute__ ((always_inline)) { splitBins (bins...); });
}

/** The packed spectra (twice the DFT, times scale) of up to four M-point
    segments at once, one per vector lane, so that every step of the transform
    runs four wide at every size: segment l is s[t] = data[offsets[l] + t] for
    t < length, zero where that lies outside data or t >= length. The transform
    is a radix-4 decimation in time over the bit-reversed packed samples; batch
    holds 2 x 4 x M/2 doubles. */
BREVOLTA_SIMD_INLINE void forwardBatchImpl (const RealFft& fft, const double* data, int dataLen,
                                            const int* offsets, int lanes, int length, double scale,
                                            double* const* out, double* batch) noexcept
{
    const int half = fft.half;
    const auto* reversal = fft.plan->getBitReversal();
    double* zr = batch;
    double* zi = batch + 4 * std::size_t (half);

    std::memset (batch, 0, sizeof (double) * 8 * std::size_t (half));

    for (int l = 0; l < lanes; ++l)
    {
        const int offset = offsets[l];
        const int end = std::min (length, dataLen - offset);

        const double* segment = data + offset;
        int t = std::max (0, -offset);

        if ((t & 1) != 0 && t < end)
        {
            zi[4 * std::size_t (reversal[t >> 1]) + std::size_t (l)] = segment[t];
            ++t;
        }

        for (; t + 1 < end; t += 2)
        {
            const auto position = 4 * std::size_t (reversal[t >> 1]) + std::size_t (l);
            zr[position] = segment[t];
            zi[position] = segment[t + 1];
        }

        if (t < end)
            zr[4 * std::size_t (reversal[t >> 1]) + std::size_t (l)] = segment[t];
    }

    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;

    // W^j of a stage that joins transforms of h points into 2h points: e^(-2 pi
    // i j / 2h), the rotation (cos, sin) at j M / 2h with the sine negated.
    const auto twiddle =
        [ c, s, half ](int j, int h, Double4& wr, Double4& wi) __attribute__ ((always_inline))
    {
        const int index = j * (half / h);
        const double cosine = c[index], sine = -s[index];
        wr = Double4{cosine, cosine, cosine, cosine};
        wi = Double4{sine, sine, sine, sine};
    };

    const auto point = [](double* base, int index) __attribute__ ((always_inline))
    {
        return base + 4 * std::size_t (index);
    };

    int h = 1;

    if ((log2Of (half) & 1) != 0)
    {
        for (int j = 0; j < half; j += 2)
        {
            const Double4 x0r = load4 (point (zr, j)), x0i = load4 (point (zi, j));
            const Double4 x1r = load4 (point (zr, j + 1)), x1i = load4 (point (zi, j + 1));
            store4 (point (zr, j), x0r + x1r);
            store4 (point (zi, j), x0i + x1i);
            store4 (point (zr, j + 1), x0r - x1r);
            store4 (point (zi, j + 1), x0i - x1i);
        }

        h = 2;
    }

    // Radix 4: two radix-2 stages (h and 2h) in one pass over the data.
    for (; h < half; h *= 4)
    {
        for (int j = 0; j < h; ++j)
        {
            Double4 w2r, w2i, w1r, w1i;
            twiddle (j, h, w2r, w2i);
            twiddle (j, 2 * h, w1r, w1i);

            for (int first = j; first < half; first += 4 * h)
            {
                double* p0 = point (zr, first);
                double* q0 = point (zi, first);
                const auto quarter = 4 * std::size_t (h);
                Double4 r0 = load4 (p0), i0 = load4 (q0);
                Double4 r1 = load4 (p0 + quarter), i1 = load4 (q0 + quarter);
                Double4 r2 = load4 (p0 + 2 * quarter), i2 = load4 (q0 + 2 * quarter);
                Double4 r3 = load4 (p0 + 3 * quarter), i3 = load4 (q0 + 3 * quarter);
                radix4Butterfly (r0, i0, r1, i1, r2, i2, r3, i3, w1r, w1i, w2r, w2i);
                store4 (p0, r0);
                store4 (q0, i0);
                store4 (p0 + quarter, r1);
                store4 (q0 + quarter, i1);
                store4 (p0 + 2 * quarter, r2);
                store4 (q0 + 2 * quarter, i2);
                store4 (p0 + 3 * quarter, r3);
                store4 (q0 + 3 * quarter, i3);
            }
        }
    }

    // Split into the real transforms' bins, four bins at a time, and turn the
    // lanes (segments) into rows (bins) on the way out.
    const Double4 scale4 = {scale, scale, scale, scale};

    for (int k0 = 0; k0 < half; k0 += 4)
    {
        Double4 xr[4], xi[4];

        for (int b = 0; b < 4; ++b)
        {
            const int k = k0 + b;
            const int mirror = k == 0 ? 0 : half - k;
            const Double4 ck = {c[k], c[k], c[k], c[k]}, sk = {s[k], s[k], s[k], s[k]};
            const Double4 pr = load4 (point (zr, k)), pi = load4 (point (zi, k));
            const Double4 mr = load4 (point (zr, mirror)), mi = load4 (point (zi, mirror));
            splitBins (pr, pi, mr, mi, ck, sk, xr[b], xi[b]);

            if (k == 0)
            {
                // Slot 0: DC, and bin M/2 in place of the imaginary part.
                const Double4 cn = {c[half], c[half], c[half], c[half]};
                const Double4 sn = {s[half], s[half], s[half], s[half]};
                Double4 ignored;
                splitBins (pr, pi, mr, mi, cn, sn, xi[b], ignored);
            }

            xr[b] = xr[b] * scale4;
            xi[b] = xi[b] * scale4;
        }

        Double4 rowsRe[4], rowsIm[4];
        transpose4 (xr, rowsRe);
        transpose4 (xi, rowsIm);

        for (int l = 0; l < lanes; ++l)
        {
            store4 (out[l] + k0, rowsRe[l]);
            store4 (out[l] + half + k0, rowsIm[l]);
        }
    }
}

/** The packed spectra of a kernel's partitions, scaled so that their products
    with forwardPacked's spectra come out of the inverse as the plain circular
    convolution. */
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void kernelSpectraImpl (const RealFft& fft, const double* kernel, int kernelLen,
                                             int partLen, double* spectra, double* batch) noexcept
{
    const int half = fft.half;
    const int numPartitions = partitionsFor (partLen, kernelLen);
    const double scale = 1.0 / (8.0 * double (half));

    int p = 0;

    for (; p + 2 < numPartitions; p += 4)
    {
        const int lanes = std::min (4, numPartitions - p);
        int offsets[4] = {};
        double* out[4] = {};

        for (int l = 0; l < lanes; ++l)
        {
            offsets[l] = (p + l) * partLen;
            out[l] = spectra + std::size_t (p + l) * 2 * std::size_t (half);
        }

        forwardBatchImpl (fft, kernel, kernelLen, offsets, lanes, partLen, scale, out, batch);
    }

    // One or two partitions left (the whole kernel, at the longest partitions):
    // a batch would run four lanes for them, single transforms cost less.
    const Double4 scale4 = {scale, scale, scale, scale};

    for (; p < numPartitions; ++p)
    {
        double* outRe = spectra + std::size_t (p) * 2 * std::size_t (half);
        double* outIm = outRe + half;
        forwardPackedImpl<wideShuffles> (fft, kernel, kernelLen, p * partLen, partLen, outRe, outIm);

        for (int k = 0; k < half; k += 4)
        {
            store4 (outRe + k, load4 (outRe + k) * scale4);
            store4 (outIm + k, load4 (outIm + k) * scale4);
        }
    }
}

/** Rebuilds a delay line from the source's history: slot P - p gets the
    spectrum of the M samples that ended p blocks before the source's end, for
    p = 1 .. P-1. */
BREVOLTA_SIMD_INLINE void rebuildImpl (const RealFft& fft, const double* src, int srcLen, int partLen,
                                       int numPartitions, double* delayLine, double* batch) noexcept
{
    const int m = 2 * fft.half;

    for (int p = 1; p < numPartitions; p += 4)
    {
        const int lanes = std::min (4, numPartitions - p);
        int offsets[4] = {};
        double* out[4] = {};

        for (int l = 0; l < lanes; ++l)
        {
            offsets[l] = srcLen - (p + l) * partLen - m;
            out[l] = delayLine + std::size_t (numPartitions - p - l) * std::size_t (m);
        }

        forwardBatchImpl (fft, src, srcLen, offsets, lanes, m, 1.0, out, batch);
    }
}

/** For each of numKernels kernels, the sum over p of X (b - p) H (p) in the
    fixed order p = 0 .. P-1: X (b - p) the input spectrum p blocks old (slot
    head - p of the delay line), H (p) the kernel's partition p. Slots are
    summed in registers over all partitions; the kernels share the
    loads of the input spectra. Slot 0 is summed as its two real bins apart. */
template <int numKernels>
BREVOLTA_SIMD_INLINE void accumulateImpl (const double* delayLine, int head, int numPartitions, int half,
                                          const double* const* spectra, double* const* accRe,
                                          double* const* accIm) noexcept
{
    const auto stride = 2 * std::size_t (half);
    const double* newest = delayLine + std::size_t (head) * stride;
    const double* last = delayLine + std::size_t (numPartitions - 1) * stride;

    // Eight independent sums per pass keep the adders busy: sixteen slots of
    // one kernel or eight of each of two.
    constexpr int groups = numKernels == 1 ? 4 : 2;

    for (int k = 0; k < half; k += 4 * groups)
    {
        Double4 sumRe[numKernels][groups], sumIm[numKernels][groups];
        const double* x = newest;

        for (int g = 0; g < groups; ++g)
        {
            const Double4 xr = load4 (x + k + 4 * g), xi = load4 (x + half + k + 4 * g);

            for (int i = 0; i < numKernels; ++i)
            {
                const double* h = spectra[i] + k + 4 * g;
                const Double4 hr = load4 (h), hi = load4 (h + half);
                sumRe[i][g] = xr * hr - xi * hi;
                sumIm[i][g] = xr * hi + xi * hr;
            }
        }

        for (int p = 1; p < numPartitions; ++p)
        {
            x = x == delayLine ? last : x - stride;

            for (int g = 0; g < groups; ++g)
            {
                const Double4 xr = load4 (x + k + 4 * g), xi = load4 (x + half + k + 4 * g);

                for (int i = 0; i < numKernels; ++i)
                {
                    const double* h = spectra[i] + std::size_t (p) * stride + k + 4 * g;
                    const Double4 hr = load4 (h), hi = load4 (h + half);
                    sumRe[i][g] = sumRe[i][g] + (xr * hr - xi * hi);
                    sumIm[i][g] = sumIm[i][g] + (xr * hi + xi * hr);
                }
            }
        }

        for (int i = 0; i < numKernels; ++i)
        {
            for (int g = 0; g < groups; ++g)
            {
                store4 (accRe[i] + k + 4 * g, sumRe[i][g]);
                store4 (accIm[i] + k + 4 * g, sumIm[i][g]);
            }
        }
    }

    for (int i = 0; i < numKernels; ++i)
    {
        const double* x = newest;
        double dc = x[0] * spectra[i][0];
        double nyquist = x[half] * spectra[i][half];

        for (int p = 1; p < numPartitions; ++p)
        {
            x = x == delayLine ? last : x - stride;
            const double* h = spectra[i] + std::size_t (p) * stride;
            dc = dc + x[0] * h[0];
            nyquist = nyquist + x[half] * h[half];
        }

        accRe[i][0] = dc;
        accIm[i][0] = nyquist;
    }
}

/** The last partLen points of the inverse of an accumulated packed spectrum
    into out. */
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void inverseImpl (const RealFft& fft, double* accRe, double* accIm, int partLen,
                                       double* out) noexcept
{
    const int half = fft.half;

    // Back to the packed complex form for the inverse, real and imaginary parts
    // exchanged, in natural order; then to the bit-reversed positions.
    const auto* reversal = fft.plan->getBitReversal();
    const double* c = fft.rotation;
    const double* s = fft.rotation + half + 1;
    const double dc = accRe[0];
    const double nyquist = accIm[0];

    if (wideShuffles && half >= 16)
    {
        // Slot 0 holds the two real bins: bin 0 pairs DC with the Nyquist bin,
        // both with no imaginary part.
        joinWithFirstPass (
            fft, [ accRe, accIm, half, nyquist ](int k, Double4& zr, Double4& zi, Double4& mr, Double4& mi)
                     __attribute__ ((always_inline)) {
                         zr = load4 (accRe + k);
                         zi = load4 (accIm + k);

                         if (k == 0)
                         {
                             zi[0] = 0.0;
                             mr = Double4{nyquist, accRe[half - 1], accRe[half - 2], accRe[half - 3]};
                             mi = Double4{0.0, accIm[half - 1], accIm[half - 2], accIm[half - 3]};
                         }
                         else
                         {
                             mr = reversed4 (accRe + half - k - 3);
                             mi = reversed4 (accIm + half - k - 3);
                         }
                     });

        fft.plan->forwardAfterFirstPass (fft.re, fft.im);
    }
    else
    {
        // The join goes straight to the bit-reversed positions in the
        // transform's arrays (slot 0 stays at 0).
        joinBins (dc, 0.0, nyquist, 0.0, c[0], s[0], fft.re[0], fft.im[0]);
        forEachMirroredBinReversed (
            1, half, accRe, accIm, c, s, reversal, fft.re, fft.im,
            [](auto&&... bins) __attribute__ ((always_inline)) { joinBins (bins...); });

        fft.plan->forward (fft.re, fft.im);
    }
    const double* resultRe = fft.re;
    const double* resultIm = fft.im;

    // Circular sample t came out in im[t / 2] when even, re[t / 2] when odd;
    // the block's outputs are samples M - partLen .. M - 1.
    int sample = 2 * half - partLen;
    int t = 0;

    if ((sample & 1) != 0)
        out[t++] = resultRe[sample++ >> 1];

    const int pairs = (partLen - t) / 2;
    interleaveSamples (resultIm + (sample >> 1), resultRe + (sample >> 1), pairs, out + t);
    t += 2 * pairs;
    sample += 2 * pairs;

    if (t < partLen)
        out[t] = resultIm[sample >> 1];
}

/** Up to two kernels' outputs for the block whose spectrum is the newest in
    the delay line. */
template <bool wideShuffles>
BREVOLTA_SIMD_INLINE void convolveImpl (const RealFft& fft, const double* delayLine, int head,
                                        int numPartitions, const double* const* spectra, int numKernels,
                                        int partLen, double* const* acc, double* const* out) noexcept
{
    double* accRe[] = {acc[0], acc[2]};
    double* accIm[] = {acc[1], acc[3]};

    if (numKernels == 2)
        accumulateImpl<2> (delayLine, head, numPartitions, fft.half, spectra, accRe, accIm);
    else
        accumulateImpl<1> (delayLine, head, numPartitions, fft.half, spectra, accRe, accIm);

    for (int i = 0; i < numKernels; ++i)
        inverseImpl<wideShuffles> (fft, accRe[i], accIm[i], partLen, out[i]);
}

void forwardPacked (const RealFft& fft, const double* data, int dataLen, int offset, int length,
                    double* outRe, double* outIm) noexcept
{
    dispatchInstructionSet (
        [&] (auto wide) BREVOLTA_INLINE_STEP
        { forwardPackedImpl<decltype (wide)::value> (fft, data, dataLen, offset, length, outRe, outIm); });
}

void makeKernelSpectra (const RealFft& fft, const double* kernel, int kernelLen, int partLen, double* spectra,
                        double* batch) noexcept
{
    dispatchInstructionSet (
        [&] (auto wide) BREVOLTA_INLINE_STEP
        { kernelSpectraImpl<decltype (wide)::value> (fft, kernel, kernelLen, partLen, spectra, batch); });
}

void rebuild (const RealFft& fft, const double* src, int srcLen, int partLen, int numPartitions,
              double* delayLine, double* batch) noexcept
{
    dispatchInstructionSet ([&] (auto) BREVOLTA_INLINE_STEP
                            { rebuildImpl (fft, src, srcLen, partLen, numPartitions, delayLine, batch); });
}

/** One or two kernels at once; each output is the same either way. */
void convolve (const RealFft& fft, const double* delayLine, int head, int numPartitions,
               const double* const* spectra, int numKernels, int partLen, double* const* acc,
               double* const* out) noexcept
{
    dispatchInstructionSet (
        [&] (auto wide) BREVOLTA_INLINE_STEP
        {
            convolveImpl<decltype (wide)::value> (fft, delayLine, head, numPartitions, spectra, numKernels,
                                                  partLen, acc, out);
        });
}
} // namespace

//==============================================================================
bool PartitionedConvolution::getBlockLengthRange (int maxSourceLength, int kernelLen, int& minLength,
                                                  int& maxLength) noexcept
{
    if (kernelLen < smallestPartition || maxSourceLength < kernelLen)
        return false;

    minLength = smallestPartition;
    maxLength = std::min (largestPartition, maxSourceLength - kernelLen + 1);
    return minLength <= maxLength;
}

void PartitionedConvolution::layOut (BufferArena& arena, std::size_t delayLineDoubles) noexcept
{
    const int smallestFft = fftSizeFor (minBlockLength);
    const int largestFft = fftSizeFor (maxBlockLength);
    transforms.layOut (arena, smallestFft, log2Of (largestFft) - log2Of (smallestFft) + 1);

    const auto largestHalf = std::size_t (largestFft / 2);
    work.fftRe = arena.take<double> (largestHalf);
    work.fftIm = arena.take<double> (largestHalf);

    for (int i = 0; i < 2; ++i)
    {
        work.accRe[i] = arena.take<double> (largestHalf);
        work.accIm[i] = arena.take<double> (largestHalf);
    }

    work.batch = arena.take<double> (8 * largestHalf);

    channels = arena.take<Channel> (std::size_t (numChannels));

    if (channels != nullptr)
        for (int c = 0; c < numChannels; ++c)
            new (channels + c) Channel{arena.take<double> (delayLineDoubles), 0, 0};
    else
        for (int c = 0; c < numChannels; ++c)
            arena.take<double> (delayLineDoubles);

    spectra.layOut (arena, kernelLength, delayLineDoubles);
}

bool PartitionedConvolution::prepare (int maxSourceLength, int kernelLen, int newNumChannels) noexcept
{
    release();

    int minLength = 0, maxLength = 0;

    if (newNumChannels < 1 || !getBlockLengthRange (maxSourceLength, kernelLen, minLength, maxLength))
        return false;

    if (log2Of (fftSizeFor (maxLength)) - log2Of (fftSizeFor (minLength)) + 1 > RealFftTables::maxSizes)
        return false;

    numChannels = newNumChannels;
    kernelLength = kernelLen;
    minBlockLength = minLength;
    maxBlockLength = maxLength;

    // A delay line, like a kernel's partition spectra, holds P spectra of M
    // doubles; the partition length that needs the most sets the room.
    std::size_t delayLineDoubles = 0;

    for (int n = minLength; n <= maxLength; ++n)
        delayLineDoubles = std::max (delayLineDoubles, spectraDoubles (n, kernelLen));

    if (!arena.allocateFor ([&] (BufferArena& pieces) { layOut (pieces, delayLineDoubles); }))
    {
        release();
        return false;
    }

    transforms.build();
    spectra.clear();
    return true;
}

void PartitionedConvolution::release() noexcept
{
    arena.release();
    transforms = {};
    work = {};
    channels = nullptr;
    numChannels = 0;
    kernelLength = 0;
    minBlockLength = 0;
    maxBlockLength = 0;
}

// A kernel's partition spectra, kept by content and partition length.
const double* PartitionedConvolution::kernelSpectra (const double* kernel, int partLen,
                                                     const RealFft& fft) noexcept
{
    return spectra.find (kernel, partLen,
                         [&] (double* out)
                         { makeKernelSpectra (fft, kernel, kernelLength, partLen, out, work.batch); });
}

bool PartitionedConvolution::process (const double* pSrc, int srcLen, int channel, bool continues,
                                      const double* const* pKernels, int numKernels, int kernelLen,
                                      double* const* pDst) noexcept
{
    if (pSrc == nullptr || pKernels == nullptr || pDst == nullptr || !isPrepared())
        return false;

    const int partLen = srcLen - kernelLen + 1;

    if (kernelLen != kernelLength || partLen < minBlockLength || partLen > maxBlockLength || numKernels < 0 ||
        channel < 0 || channel >= numChannels)
        return false;

    const auto fft = transforms.get (log2Of (fftSizeFor (partLen)) - log2Of (fftSizeFor (minBlockLength)),
                                     work.fftRe, work.fftIm);
    const int m = 2 * fft.half;
    const int numPartitions = partitionsFor (partLen, kernelLen);
    const auto stride = std::size_t (m);
    auto& state = channels[channel];
    double* delayLine = state.delayLine;

    // A delay line of another partition length, or one that missed blocks,
    // is rebuilt from the source's history: the segments that ended 1 .. P-1
    // blocks ago. Samples older than the history only ever meet taps beyond
    // the kernel or outputs that overlap-save discards, so zeros stand in.
    if (!continues || state.partitionLength != partLen)
    {
        rebuild (fft, pSrc, srcLen, partLen, numPartitions, delayLine, work.batch);
        state.partitionLength = partLen;
        state.head = numPartitions - 1;
    }

    state.head = state.head + 1 == numPartitions ? 0 : state.head + 1;
    double* newest = delayLine + std::size_t (state.head) * stride;
    forwardPacked (fft, pSrc, srcLen, srcLen - m, m, newest, newest + fft.half);

    // Two kernels at a time share the reads of the delay line. A lookup never
    // pushes out the entry that the other kernel of its pair just found.
    double* acc[] = {work.accRe[0], work.accIm[0], work.accRe[1], work.accIm[1]};

    for (int k = 0; k < numKernels; k += 2)
    {
        const int count = std::min (2, numKernels - k);
        const double* partitionSpectra[2] = {};

        for (int i = 0; i < count; ++i)
            partitionSpectra[i] = kernelSpectra (pKernels[k + i], partLen, fft);

        convolve (fft, delayLine, state.head, numPartitions, partitionSpectra, count, partLen, acc, pDst + k);
    }

    return true;
}

} // namespace brevolta
