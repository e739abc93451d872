/*
 * Tests ValidConvolution, which computes only the outputs where the whole kernel lies over the
 * source, srcLen - 511 of them here, for one or more kernels per call. Results are compared with a
 * direct sum across many output counts. They must also be bit-identical whatever the addresses of
 * the source and output buffers and whether kernels come together or alone. The same holds when
 * one call carries more kernels than the cache keeps, and whether a kernel's spectrum is cached or
 * new.
 */
#include "DspTestHelpers.h"
#include "ValidConvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace brevolta;

namespace
{
// EXPECT, not ASSERT, since this function returns a value.
std::unique_ptr<ValidConvolution> makeValidConvolution (int maxSrcLen, int kernelLen)
{
    auto convolution = std::make_unique<ValidConvolution>();
    EXPECT_TRUE (convolution->prepare (maxSrcLen, kernelLen));
    return convolution;
}

std::vector<double> validReference (const std::vector<double>& src, const std::vector<double>& kernel)
{
    // The valid part of the full convolution.
    const auto full = DspTest::firReference (src, kernel);
    // Drops the first kernel.size() - 1 samples of the full convolution, where the kernel reaches
    // before the start of the source; a 512-tap kernel skips 511.
    return std::vector<double> (full.begin() + std::ptrdiff_t (kernel.size() - 1), full.end());
}

class EveryOutputCount : public testing::TestWithParam<int>
{
};

TEST_P (EveryOutputCount, MatchesTheDirectSumForEveryAlgorithm)
{
    const int numOutputs = GetParam();
    // Chosen so that exactly numOutputs valid outputs result.
    const int srcLen = numOutputs + 511;
    const auto src = DspTest::randomSignal (std::size_t (srcLen), 11u + std::uint32_t (numOutputs));
    const auto kernel = DspTest::randomKernel (5);
    const auto expected = validReference (src, kernel);

    auto convolution = makeValidConvolution (srcLen, 512);
    // Filled with -1 so that any output left unwritten shows up as a difference.
    std::vector<double> out (std::size_t (numOutputs), -1.0);
    const double* kernels[] = {kernel.data()};
    double* outputs[] = {out.data()};
    ASSERT_TRUE (convolution->process (src.data(), srcLen, kernels, 1, 512, outputs));

    EXPECT_LT (DspTest::maxAbsDifference (out.data(), expected.data(), out.size()), 1e-14);
}

// Counts from 1 to 5000, many next to powers of two, so that every algorithm the test name
// promises is reached.
INSTANTIATE_TEST_SUITE_P (OutputCounts, EveryOutputCount,
                          testing::Values (1, 15, 16, 17, 33, 64, 100, 128, 200, 256, 511, 512, 513, 1024,
                                           1537, 1538, 4096, 5000),
                          [] (const testing::TestParamInfo<int>& info)
                          { return DspTest::countName (info.param, "Output"); });

TEST (ValidConvolutionResults, DependOnTheValuesAloneNotOnAddressesOrGrouping)
{
    // Two copies of the same signal at different alignments, and two kernels
    // applied together or one at a time, must give bit-identical outputs.
    for (int numOutputs : {40, 256, 1000, 4096})
    {
        SCOPED_TRACE (numOutputs);
        const int srcLen = numOutputs + 511;
        const auto src = DspTest::randomSignal (std::size_t (srcLen), 3);
        const auto kernelA = DspTest::randomKernel (4);
        const auto kernelB = DspTest::randomKernel (6);

        // A copy starting three doubles in, so its data lies 24 bytes away from where src's does.
        std::vector<double> shifted (std::size_t (srcLen) + 3);
        std::memcpy (shifted.data() + 3, src.data(), sizeof (double) * std::size_t (srcLen));

        auto convolution = makeValidConvolution (srcLen, 512);
        std::vector<double> together0 (static_cast<std::size_t> (numOutputs)),
            together1 (static_cast<std::size_t> (numOutputs));
        // One extra element so that this output can also start one double in.
        std::vector<double> alone1 (static_cast<std::size_t> (numOutputs) + 1);

        const double* both[] = {kernelA.data(), kernelB.data()};
        double* togetherOut[] = {together0.data(), together1.data()};
        ASSERT_TRUE (convolution->process (src.data(), srcLen, both, 2, 512, togetherOut));

        // A second object, prepared for 100 more samples than needed, so the two calls share no
        // state.
        auto otherConvolution = makeValidConvolution (srcLen + 100, 512);
        const double* onlyB[] = {kernelB.data()};
        double* aloneOut[] = {alone1.data() + 1};
        ASSERT_TRUE (otherConvolution->process (shifted.data() + 3, srcLen, onlyB, 1, 512, aloneOut));

        // Kernel B's output from the paired call must match its lone call byte for byte.
        EXPECT_EQ (
            std::memcmp (together1.data(), alone1.data() + 1, sizeof (double) * std::size_t (numOutputs)), 0);
    }
}

TEST (ValidConvolutionResults, MoreKernelsInOneCallThanTheCacheHoldsEachGetTheirOwnOutput)
{
    // Six kernels at once on the overlap-save path: more than the kernel
    // spectrum cache keeps, so a lookup must never push out a spectrum that
    // the same call still needs.
    const int numOutputs = 2048;
    const int srcLen = numOutputs + 511;
    const auto src = DspTest::randomSignal (std::size_t (srcLen), 14);
    std::vector<std::vector<double>> kernels, outputs;

    for (std::uint32_t seed = 60; seed < 66; ++seed)
    {
        kernels.push_back (DspTest::randomKernel (seed));
        outputs.emplace_back (std::size_t (numOutputs));
    }

    auto convolution = makeValidConvolution (srcLen, 512);
    // process takes arrays of kernel and output pointers, built here from the vectors.
    std::vector<const double*> k;
    std::vector<double*> out;

    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        k.push_back (kernels[i].data());
        out.push_back (outputs[i].data());
    }

    ASSERT_TRUE (convolution->process (src.data(), srcLen, k.data(), int (k.size()), 512, out.data()));

    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Each kernel is checked against its own direct sum, so a spectrum pushed out too early
        // would show in that kernel's output.
        const auto expected = validReference (src, kernels[i]);
        EXPECT_LT (DspTest::maxAbsDifference (outputs[i].data(), expected.data(), expected.size()), 1e-14);
    }
}

TEST (ValidConvolutionResults, AKernelFoundInTheCacheGivesTheSameOutputAsANewOne)
{
    const int srcLen = 2048 + 511;
    const auto src = DspTest::randomSignal (std::size_t (srcLen), 8);
    std::vector<std::vector<double>> kernels;

    for (std::uint32_t seed = 20; seed < 27; ++seed)
        kernels.push_back (DspTest::randomKernel (seed));

    auto convolution = makeValidConvolution (srcLen, 512);
    // Every kernel of a round writes into the same buffer. After the loop, first and again hold
    // the last kernel's output from each round: once with six kernels processed before it, and
    // again after all seven have cycled through the cache.
    std::vector<double> first (2048), again (2048);

    // Run every kernel once so that the cache has turned over, then again.
    for (std::size_t round = 0; round < 2; ++round)
    {
        for (const auto& kernel : kernels)
        {
            const double* k[] = {kernel.data()};
            double* out[] = {round == 0 ? first.data() : again.data()};
            ASSERT_TRUE (convolution->process (src.data(), srcLen, k, 1, 512, out));
        }
    }

    EXPECT_EQ (std::memcmp (first.data(), again.data(), sizeof (double) * first.size()), 0);
}
} // namespace
