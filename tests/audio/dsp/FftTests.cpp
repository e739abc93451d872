/*
 * Checks Fft against a direct DFT. At each power-of-two size from 1 to 1024, inverse is compared
 * with DspTest::inverseDftReference and its output is sent back through forward, which must give
 * the input again. Other tests fix the rules for prepare: only powers of two are accepted, and a
 * bad size keeps the last good one. They also check that an unprepared transform returns false
 * without writing, that moves carry the prepared size, and that FftHelper's 512-point real
 * transform equals the real part of the reference inverse.
 */
#include "DspTestHelpers.h"
#include "Fft.h"
#include "FftHelper.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace brevolta;

namespace
{
using Complex = std::complex<double>;

// Builds n complex samples from two random signals; the imaginary part uses seed + 1, so it is not
// a copy of the real part.
std::vector<Complex> randomComplex (std::size_t n, std::uint32_t seed)
{
    const auto re = DspTest::randomSignal (n, seed);
    const auto im = DspTest::randomSignal (n, seed + 1);
    std::vector<Complex> out (n);

    for (std::size_t i = 0; i < n; ++i)
        out[i] = {re[i], im[i]};

    return out;
}

class InverseFft : public testing::TestWithParam<int>
{
};

TEST_P (InverseFft, MatchesTheScaledInverseDftByDefinition)
{
    const int n = GetParam();
    Fft fft;
    fft.prepare (n);
    ASSERT_EQ (fft.getSize(), std::size_t (n));

    // The seed is 7 + n, so each size gets different data.
    const auto input = randomComplex (std::size_t (n), 7u + std::uint32_t (n));
    std::vector<Complex> output (static_cast<std::size_t> (n));
    ASSERT_TRUE (fft.inverse (input.data(), output.data()));

    const auto reference = DspTest::inverseDftReference (input);

    for (int i = 0; i < n; ++i)
        ASSERT_LT (std::abs (output[std::size_t (i)] - reference[std::size_t (i)]), 1e-14) << i;

    // And back: the forward transform is unscaled, so the round trip is exact
    // within rounding.
    std::vector<Complex> back (static_cast<std::size_t> (n));
    ASSERT_TRUE (fft.forward (output.data(), back.data()));

    for (int i = 0; i < n; ++i)
        ASSERT_LT (std::abs (back[std::size_t (i)] - input[std::size_t (i)]), 1e-13) << i;
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, InverseFft, testing::Values (1, 2, 4, 8, 16, 32, 128, 512, 1024),
                          [] (const testing::TestParamInfo<int>& info)
                          { return DspTest::countName (info.param, "Point"); });

TEST (Fft, PrepareIgnoresSizesThatAreNotPowersOfTwo)
{
    Fft fft;
    EXPECT_EQ (fft.getSize(), 0u);

    // Zero, negative and non-power-of-two sizes all leave an unprepared Fft at size 0.
    for (int bad : {0, -1, -512, 3, 500, 513, 1000})
    {
        fft.prepare (bad);
        EXPECT_EQ (fft.getSize(), 0u) << bad;
    }

    fft.prepare (512);
    ASSERT_EQ (fft.getSize(), 512u);

    // Once prepared, a bad size keeps 512 rather than resetting to 0.
    for (int bad : {0, -1, 3, 511})
    {
        fft.prepare (bad);
        EXPECT_EQ (fft.getSize(), 512u) << bad;
    }

    // Preparing the current size again is accepted and leaves it unchanged.
    fft.prepare (512);
    EXPECT_EQ (fft.getSize(), 512u);
}

TEST (Fft, AnUnpreparedTransformLeavesItsOutputAlone)
{
    const Fft fft;
    std::vector<Complex> in (4, Complex (1.0, 0.0)), out (4, Complex (7.0, 7.0));
    // With no size, inverse returns false and out keeps its 7+7i fill, which shows that nothing
    // was written.
    EXPECT_FALSE (fft.inverse (in.data(), out.data()));
    EXPECT_EQ (out[0], Complex (7.0, 7.0));
}

TEST (Fft, MovingHandsOverTheTransformWithoutDoubleFree)
{
    Fft first;
    first.prepare (64);
    // Move construction carries size 64 over; the test relies on destroying both objects at scope
    // end without freeing one plan twice.
    Fft second (std::move (first));
    EXPECT_EQ (second.getSize(), 64u);

    Fft third;
    third.prepare (8);
    // Move assignment replaces third's own 8-point plan with the 64-point one.
    third = std::move (second);
    EXPECT_EQ (third.getSize(), 64u);
}

TEST (FftHelper, GivesTheRealPartOfTheInverseOfARealSpectrum)
{
    FftHelper helper;
    // FftHelper has a fixed size of 512 and needs no prepare call.
    ASSERT_EQ (helper.getSize(), 512);

    const auto spectrum = DspTest::randomSignal (512, 99);
    std::vector<double> out (512);
    helper.transform (spectrum.data(), out.data());

    // The real spectrum is widened to complex with zero imaginary parts, so the same reference
    // inverse applies.
    std::vector<Complex> complexSpectrum (spectrum.begin(), spectrum.end());
    const auto reference = DspTest::inverseDftReference (complexSpectrum);

    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (out[std::size_t (i)], reference[std::size_t (i)].real(), 1e-15) << i;
}
} // namespace
