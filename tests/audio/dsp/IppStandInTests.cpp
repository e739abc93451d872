/*
 * Tests the IppLayer functions directly: aligned allocation, full linear convolution, the vector
 * exponential, and the real FFT in CCS layout. Exp is measured in units in the last place against
 * std::exp over the normal range, at the edges where results overflow or would be subnormal, and
 * on its argument checks. Its results must also not depend on where an element sits in the vector.
 * RealFft bundles the size query, allocation and init that every real-transform test needs, and
 * its tests check scaling flags and error codes and compare against DspTest::inverseDftReference.
 */
#include "DspTestHelpers.h"
#include "IppLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace brevolta;

namespace
{
using Buffer = std::unique_ptr<Ipp8u, IppFree>;

TEST (IppStandIn, MallocGivesAlignedMemory)
{
    for (int length : {1, 7, 64, 1000})
    {
        Buffer buffer (ippsMalloc_8u (length));
        ASSERT_NE (buffer, nullptr);
        // Every allocation, even of 1 byte, must start on a 64-byte boundary.
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.get()) % 64, 0u);
    }

    // Zero and negative lengths give null, and ippsFree accepts null.
    EXPECT_EQ (ippsMalloc_8u (0), nullptr);
    EXPECT_EQ (ippsMalloc_8u (-1), nullptr);
    ippsFree (nullptr);
}

TEST (IppStandIn, FullConvolutionMatchesTheDefinition)
{
    const auto a = DspTest::randomSignal (40, 1);
    const auto b = DspTest::randomSignal (9, 2);
    // A full convolution of 40 and 9 samples has 40 + 9 - 1 = 48 outputs.
    std::vector<double> out (48);
    int bytes = -1;
    // Only the status of the buffer-size query is checked; the byte count it writes is not used.
    ASSERT_EQ (ippsConvolveGetBufferSize (40, 9, ipp64f, ippAlgAuto, &bytes), ippStsNoErr);
    ASSERT_EQ (ippsConvolve_64f (a.data(), 40, b.data(), 9, out.data(), ippAlgAuto, nullptr), ippStsNoErr);

    for (int i = 0; i < 48; ++i)
    {
        double expected = 0.0;

        // The direct definition: out[i] sums b[j] * a[i - j] over those j for which i - j lies
        // inside a.
        for (int j = 0; j < 9; ++j)
            if (i - j >= 0 && i - j < 40)
                expected += b[std::size_t (j)] * a[std::size_t (i - j)];

        ASSERT_NEAR (out[std::size_t (i)], expected, 1e-15) << i;
    }
}

//==============================================================================
/** Distance between two doubles in units in the last place of b. */
double ulpsBetween (double a, double b)
{
    // The gap from |b| up to the next double; for b = 1.0 it is 2^-52. For an infinite b the gap
    // is inf - inf, which is why EdgeCases compares infinite expectations exactly.
    const double ulp = std::nextafter (std::abs (b), std::numeric_limits<double>::infinity()) - std::abs (b);
    return std::abs (a - b) / ulp;
}

TEST (IppExp, StaysWithinTwoUlpOfTheLibraryOverTheWholeNormalRange)
{
    // Uniform over the range whose results are normal, and dense near 0 where
    // the reduction does nothing.
    auto values = DspTest::randomSignal (200000, 3, 708.0);
    const auto small = DspTest::randomSignal (50000, 4, 1.0);
    values.insert (values.end(), small.begin(), small.end());

    // A grid every 0.07 from -708.39 up to 709.74 adds evenly spaced points across the range.
    for (int i = -70839; i <= 70978; i += 7)
        values.push_back (i * 0.01);

    std::vector<double> out (values.size());
    ASSERT_EQ (ippsExp_64f (values.data(), out.data(), int (values.size())), ippStsNoErr);

    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_LE (ulpsBetween (out[i], std::exp (values[i])), 2.0) << values[i];
}

struct ExpCase
{
    const char* name;
    double x;
    double expected; // NaN: expect NaN
};

TEST (IppExp, EdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The cases straddle both ends. Below the log of the smallest normal, results are expected to
    // be exactly 0; above the log of the largest double, they are expected to be infinity.
    const ExpCase cases[] = {
        {"zero", 0.0, 1.0},
        {"negative zero", -0.0, 1.0},
        {"tiny", 1e-300, 1.0},
        {"log of the smallest normal", -708.3964185322641, std::exp (-708.3964185322641)},
        {"just below it: would be subnormal", -708.4, 0.0},
        {"deep in the subnormals", -745.0, 0.0},
        {"below the subnormals", -800.0, 0.0},
        {"huge negative", -1e308, 0.0},
        {"minus infinity", -inf, 0.0},
        {"log of the largest double", 709.782712893384, std::exp (709.782712893384)},
        {"just above it", 709.7827128933841, inf},
        {"huge", 1e308, inf},
        {"infinity", inf, inf},
        {"not a number", std::nan (""), std::nan ("")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Alone and in the middle of a vector: the same result.
        double one = -1.0;
        // one starts at -1, so a result that was never written would show.
        ASSERT_EQ (ippsExp_64f (&c.x, &one, 1), ippStsNoErr);
        // c.x sits at index 2 among ordinary values, so it is processed inside a vector rather
        // than alone.
        const double five[] = {1.0, 2.0, c.x, 3.0, 4.0};
        double outFive[5] = {};
        ASSERT_EQ (ippsExp_64f (five, outFive, 5), ippStsNoErr);

        for (double result : {one, outFive[2]})
        {
            // NaN expectations check only NaN-ness, infinities and zeros must match exactly (0 and
            // -0 compare equal), and everything else must be within 2 ulps.
            if (std::isnan (c.expected))
                EXPECT_TRUE (std::isnan (result));
            else if (std::isinf (c.expected) || c.expected == 0.0)
                EXPECT_EQ (result, c.expected);
            else
                EXPECT_LE (ulpsBetween (result, c.expected), 2.0);
        }
    }
}

TEST (IppExp, NoResultIsSubnormal)
{
    std::vector<double> values;

    // Steps of 0.001 from -760 to -700 give about 60000 inputs across the stretch where the true
    // value becomes subnormal.
    for (double x = -760.0; x < -700.0; x += 1e-3)
        values.push_back (x);

    std::vector<double> out (values.size());
    ASSERT_EQ (ippsExp_64f (values.data(), out.data(), int (values.size())), ippStsNoErr);

    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_FALSE (DspTest::isSubnormal (out[i])) << values[i];
}

TEST (IppExp, RefusesMissingArraysAndEmptyLengths)
{
    double x = 0.0, y = 0.0;
    EXPECT_EQ (ippsExp_64f (nullptr, &y, 1), ippStsNullPtrErr);
    EXPECT_EQ (ippsExp_64f (&x, nullptr, 1), ippStsNullPtrErr);
    // A length of 0 is a size error, not a no-op.
    EXPECT_EQ (ippsExp_64f (&x, &y, 0), ippStsSizeErr);
}

//==============================================================================
class RealFft
{
public:
    // Queries sizes for order and flag, allocates spec and work memory that lives as long as the
    // object, and initialises spec inside specMemory.
    RealFft (int order, int flag)
    {
        int specBytes = 0, initBytes = 0, workBytes = 0;
        EXPECT_EQ (ippsFFTGetSize_R_64f (order, flag, ippAlgHintNone, &specBytes, &initBytes, &workBytes),
                   ippStsNoErr);
        specMemory.reset (ippsMalloc_8u (specBytes));
        work.reset (ippsMalloc_8u (workBytes));
        EXPECT_EQ (ippsFFTInit_R_64f (&spec, order, flag, ippAlgHintNone, specMemory.get(), nullptr),
                   ippStsNoErr);
    }

    // Both buffers are freed through IppFree when a RealFft is destroyed; spec points into
    // specMemory, so it is usable only while the object lives.
    Buffer specMemory, work;
    IppsFFTSpec_R_64f* spec = nullptr;
};

TEST (IppRealFft, ForwardGivesTheDftInCcsFormAndTheInverseUndoesIt)
{
    for (int order = 0; order <= 10; ++order)
    {
        SCOPED_TRACE (order);
        const auto n = std::size_t (1) << order;
        const auto x = DspTest::randomSignal (n, std::uint32_t (100 + order));

        RealFft fft (order, IPP_FFT_DIV_INV_BY_N);
        // Both outputs are pre-filled with 99, so any slot left unwritten shows as a mismatch.
        std::vector<double> ccs (n + 2, 99.0), back (n, 99.0);
        ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), ccs.data(), fft.spec, fft.work.get()), ippStsNoErr);

        std::vector<std::complex<double>> complexX (n);

        for (std::size_t i = 0; i < n; ++i)
            complexX[i] = x[i];

        // The forward DFT is the conjugate of n times the inverse of the conjugate;
        // x is real, so it is n times the conjugated inverse.
        const auto inverse = DspTest::inverseDftReference (complexX);
        // The tolerance grows with n because the forward bins are n times the reference values.
        const double tolerance = 1e-14 * double (n);

        for (std::size_t m = 0; m <= n / 2; ++m)
        {
            // CCS holds bins 0 to n/2 as real, imaginary pairs, n + 2 doubles in all; for example,
            // n = 8 gives bins 0 to 4 in 10 doubles. The imaginary part is negated because x is
            // real.
            EXPECT_NEAR (ccs[2 * m], double (n) * inverse[m].real(), tolerance) << m;
            EXPECT_NEAR (ccs[2 * m + 1], -double (n) * inverse[m].imag(), tolerance) << m;
        }

        // Bins 0 and n/2 are real (one bin when n is 1).
        EXPECT_EQ (ccs[1], 0.0);
        // For n = 1, n/2 is 0, so this checks ccs[1] again.
        EXPECT_EQ (ccs[2 * (n / 2) + 1], 0.0);

        ASSERT_EQ (ippsFFTInv_CCSToR_64f (ccs.data(), back.data(), fft.spec, fft.work.get()), ippStsNoErr);
        // The round-trip bound grows with order, that is, with log2 n.
        EXPECT_LT (DspTest::maxAbsDifference (back.data(), x.data(), n), 1e-14 * double (order + 1));
    }
}

TEST (IppRealFft, ScalesAsItsFlagSaysAndIgnoresTheImaginaryPartsOfTheEndBins)
{
    constexpr int order = 5;
    constexpr std::size_t n = 32;
    const auto x = DspTest::randomSignal (n, 9);
    std::vector<double> plain (n + 2), scaled (n + 2), back (n);

    // This flag and the two below cover no scaling, division of the forward by n, and division of
    // the inverse by n.
    RealFft unscaled (order, IPP_FFT_NODIV_BY_ANY);
    ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), plain.data(), unscaled.spec, unscaled.work.get()),
               ippStsNoErr);

    RealFft forwardByN (order, IPP_FFT_DIV_FWD_BY_N);
    ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), scaled.data(), forwardByN.spec, forwardByN.work.get()),
               ippStsNoErr);

    for (std::size_t i = 0; i < n + 2; ++i)
        EXPECT_NEAR (scaled[i], plain[i] / double (n), 1e-15) << i;

    // Unscaled both ways, the round trip gives n times the signal, whatever
    // stands in the imaginary parts of bins 0 and n/2.
    plain[1] = 5.0;
    // Index n + 1 is the imaginary slot of bin n/2 = 16.
    plain[n + 1] = -7.0;
    ASSERT_EQ (ippsFFTInv_CCSToR_64f (plain.data(), back.data(), unscaled.spec, unscaled.work.get()),
               ippStsNoErr);

    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR (back[i], double (n) * x[i], 1e-12) << i;
}

TEST (IppRealFft, RefusesBadOrdersFlagsAndMissingArrays)
{
    int a = 0, b = 0, c = 0;
    EXPECT_EQ (ippsFFTGetSize_R_64f (-1, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &a, &b, &c),
               ippStsFftOrderErr);
    // Flag value 3 is rejected with a flag error.
    EXPECT_EQ (ippsFFTGetSize_R_64f (4, 3, ippAlgHintNone, &a, &b, &c), ippStsFftFlagErr);
    EXPECT_EQ (ippsFFTGetSize_R_64f (4, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, nullptr, &b, &c),
               ippStsNullPtrErr);

    RealFft fft (4, IPP_FFT_NODIV_BY_ANY);
    std::vector<double> x (16), y (18);
    // Only one argument is null in each call, so each status shows which check fired.
    EXPECT_EQ (ippsFFTFwd_RToCCS_64f (nullptr, y.data(), fft.spec, fft.work.get()), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTInv_CCSToR_64f (y.data(), x.data(), nullptr, fft.work.get()), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), y.data(), fft.spec, nullptr), ippStsNullPtrErr);
}
} // namespace
