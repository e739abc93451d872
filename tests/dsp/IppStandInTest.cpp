/*
 * Tests the IPP-style functions the DSP code calls: aligned allocation, full and valid
 * convolution, the partitioned block convolution, vector exp and the real FFT in CCS layout.
 * Results are checked against direct sums and references from the test helpers. Valid convolution
 * needs a buffer sized by its GetBufferSize call and prepared by its Init call before any convolve
 * call. The partitioned family also asks GetRange for the block lengths a prepared buffer accepts.
 * Several tests compare outputs bit for bit, to show that results depend only on the values and
 * not on alignment, on grouping kernels in one call, or on the kernel spectrum cache.
 */
#include "DspTestHelpers.h"
#include "IppLayer.h"
#include "IppStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Buffer = std::unique_ptr<Ipp8u, IppFree>;

// Sizes, allocates and prepares a valid-convolution work buffer for sources of up to maxSrcLen
// samples and kernels of kernelLen taps. It uses EXPECT rather than ASSERT because gtest allows
// ASSERT only in void functions, so a failed step is recorded and a buffer is still returned.
Buffer makeValidBuffer (int maxSrcLen, int kernelLen)
{
    int bytes = 0;
    EXPECT_EQ (brevoltaConvolveValidGetBufferSize (maxSrcLen, kernelLen, &bytes), ippStsNoErr);
    // The Buffer hands the memory back through IppFree when it goes out of scope, so callers never
    // free it themselves.
    Buffer buffer (ippsMalloc_8u (bytes));
    EXPECT_EQ (brevoltaConvolveValidInit (maxSrcLen, kernelLen, buffer.get()), ippStsNoErr);
    return buffer;
}

std::vector<double> validReference (const std::vector<double>& src, const std::vector<double>& kernel)
{
    // The valid part of the full convolution.
    const auto full = dsptest::firReference (src, kernel);
    // Drops the first kernel.size() - 1 reference outputs, the ones whose sums still reach before
    // the start of src.
    return std::vector<double> (full.begin() + std::ptrdiff_t (kernel.size() - 1), full.end());
}

TEST (IppStandIn, MallocGivesAlignedMemory)
{
    // The lengths include 1 and 7, so even sizes far below the alignment must start on a 64-byte
    // boundary.
    for (int length : {1, 7, 64, 1000})
    {
        Buffer buffer (ippsMalloc_8u (length));
        ASSERT_NE (buffer, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.get()) % 64, 0u);
    }

    // A length of zero or below gives null rather than a block, and freeing null must be accepted.
    EXPECT_EQ (ippsMalloc_8u (0), nullptr);
    EXPECT_EQ (ippsMalloc_8u (-1), nullptr);
    ippsFree (nullptr);
}

TEST (IppStandIn, FullConvolutionMatchesTheDefinition)
{
    const auto a = dsptest::randomSignal (40, 1);
    const auto b = dsptest::randomSignal (9, 2);
    // A 40-sample signal and a 9-tap kernel give 40 + 9 - 1 = 48 outputs.
    std::vector<double> out (48);
    int bytes = -1;
    // The size query is only checked for success; the convolution itself is passed a null buffer.
    ASSERT_EQ (ippsConvolveGetBufferSize (40, 9, ipp64f, ippAlgAuto, &bytes), ippStsNoErr);
    ASSERT_EQ (ippsConvolve_64f (a.data(), 40, b.data(), 9, out.data(), ippAlgAuto, nullptr), ippStsNoErr);

    for (int i = 0; i < 48; ++i)
    {
        double expected = 0.0;

        // Terms with i - j outside 0..39 are skipped; for example out[0] is b[0] * a[0] alone, and
        // out[47] is b[8] * a[39] alone.
        for (int j = 0; j < 9; ++j)
            if (i - j >= 0 && i - j < 40)
                expected += b[std::size_t (j)] * a[std::size_t (i - j)];

        ASSERT_NEAR (out[std::size_t (i)], expected, 1e-15) << i;
    }
}

class ValidConvolution : public testing::TestWithParam<int>
{
};

TEST_P (ValidConvolution, MatchesTheDirectSumForEveryAlgorithm)
{
    // The parameter is the number of valid outputs; the counts sit on and around powers of two and
    // other sizes such as 1537 and 1538.
    const int numOutputs = GetParam();
    // With a 512-tap kernel, numOutputs + 511 samples leave exactly numOutputs positions where the
    // whole kernel overlaps the source.
    const int srcLen = numOutputs + 511;
    const auto src = dsptest::randomSignal (std::size_t (srcLen), 11u + std::uint32_t (numOutputs));
    const auto kernel = dsptest::randomKernel (5);
    const auto expected = validReference (src, kernel);

    auto buffer = makeValidBuffer (srcLen, 512);
    // The -1.0 fill makes any output that the call leaves unwritten show up as a large difference.
    std::vector<double> out (std::size_t (numOutputs), -1.0);
    // Kernel and output pointers are parallel arrays, one entry per kernel, and 512 is the kernel
    // length given to the call.
    const double* kernels[] = {kernel.data()};
    double* outputs[] = {out.data()};
    ASSERT_EQ (brevoltaConvolveValid_64f (src.data(), srcLen, kernels, 1, 512, outputs, buffer.get()),
               ippStsNoErr);

    EXPECT_LT (dsptest::maxAbsDifference (out.data(), expected.data(), out.size()), 1e-14);
}

INSTANTIATE_TEST_SUITE_P (OutputCounts, ValidConvolution,
                          testing::Values (1, 15, 16, 17, 33, 64, 100, 128, 200, 256, 511, 512, 513, 1024,
                                           1537, 1538, 4096, 5000),
                          [] (const testing::TestParamInfo<int>& info)
                          { return dsptest::countName (info.param, "Output"); });

TEST (ValidConvolutionResults, DependOnTheValuesAloneNotOnAddressesOrGrouping)
{
    // Two copies of the same signal at different alignments, and two kernels
    // applied together or one at a time, must give bit-identical outputs.
    for (int numOutputs : {40, 256, 1000, 4096})
    {
        SCOPED_TRACE (numOutputs);
        const int srcLen = numOutputs + 511;
        const auto src = dsptest::randomSignal (std::size_t (srcLen), 3);
        const auto kernelA = dsptest::randomKernel (4);
        const auto kernelB = dsptest::randomKernel (6);

        // The copy starts three doubles in, so its address is 24 bytes away from the original's
        // and the two runs see different alignments.
        std::vector<double> shifted (std::size_t (srcLen) + 3);
        std::memcpy (shifted.data() + 3, src.data(), sizeof (double) * std::size_t (srcLen));

        auto buffer = makeValidBuffer (srcLen, 512);
        std::vector<double> together0 (static_cast<std::size_t> (numOutputs)),
            together1 (static_cast<std::size_t> (numOutputs));
        // One slot longer, so that output can be written from index 1 and the output pointer is
        // misaligned as well.
        std::vector<double> alone1 (static_cast<std::size_t> (numOutputs) + 1);

        const double* both[] = {kernelA.data(), kernelB.data()};
        double* togetherOut[] = {together0.data(), together1.data()};
        ASSERT_EQ (brevoltaConvolveValid_64f (src.data(), srcLen, both, 2, 512, togetherOut, buffer.get()),
                   ippStsNoErr);

        // A second buffer, prepared for a longer maximum source, so the lone run shares neither
        // the buffer nor any cached state with the grouped run.
        auto otherBuffer = makeValidBuffer (srcLen + 100, 512);
        const double* onlyB[] = {kernelB.data()};
        double* aloneOut[] = {alone1.data() + 1};
        ASSERT_EQ (brevoltaConvolveValid_64f (shifted.data() + 3, srcLen, onlyB, 1, 512, aloneOut,
                                              otherBuffer.get()),
                   ippStsNoErr);

        // Kernel B's output from the two-kernel call must equal its output from the lone call,
        // compared as raw bytes.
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
    const auto src = dsptest::randomSignal (std::size_t (srcLen), 14);
    std::vector<std::vector<double>> kernels, outputs;

    // Seeds 60 to 65 give six distinct kernels, each with its own output vector.
    for (std::uint32_t seed = 60; seed < 66; ++seed)
    {
        kernels.push_back (dsptest::randomKernel (seed));
        outputs.emplace_back (std::size_t (numOutputs));
    }

    auto buffer = makeValidBuffer (srcLen, 512);
    std::vector<const double*> k;
    std::vector<double*> out;

    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        k.push_back (kernels[i].data());
        out.push_back (outputs[i].data());
    }

    ASSERT_EQ (brevoltaConvolveValid_64f (src.data(), srcLen, k.data(), int (k.size()), 512, out.data(),
                                          buffer.get()),
               ippStsNoErr);

    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto expected = validReference (src, kernels[i]);
        // Each kernel's output is checked separately, so a spectrum evicted and replaced during
        // the call would show up as a wrong output for that kernel.
        EXPECT_LT (dsptest::maxAbsDifference (outputs[i].data(), expected.data(), expected.size()), 1e-14);
    }
}

TEST (ValidConvolutionResults, AKernelFoundInTheCacheGivesTheSameOutputAsANewOne)
{
    const int srcLen = 2048 + 511;
    const auto src = dsptest::randomSignal (std::size_t (srcLen), 8);
    std::vector<std::vector<double>> kernels;

    for (std::uint32_t seed = 20; seed < 27; ++seed)
        kernels.push_back (dsptest::randomKernel (seed));

    auto buffer = makeValidBuffer (srcLen, 512);
    // Both vectors are overwritten on every call, so after the loops they hold only the last
    // kernel's output from round one and from round two.
    std::vector<double> first (2048), again (2048);

    // Run every kernel once so that the cache has turned over, then again.
    for (std::size_t round = 0; round < 2; ++round)
    {
        // Between the last kernel's two runs the other six kernels run, so its second lookup comes
        // after six others have passed through the cache; its output must match bit for bit either
        // way.
        for (const auto& kernel : kernels)
        {
            const double* k[] = {kernel.data()};
            double* out[] = {round == 0 ? first.data() : again.data()};
            ASSERT_EQ (brevoltaConvolveValid_64f (src.data(), srcLen, k, 1, 512, out, buffer.get()),
                       ippStsNoErr);
        }
    }

    EXPECT_EQ (std::memcmp (first.data(), again.data(), sizeof (double) * first.size()), 0);
}

TEST (ValidConvolutionResults, TheRealLibraryRouteThroughFullConvolutionAgrees)
{
    // The seam's route for builds with the real IPP, run here on our own
    // full convolution.
    const int numOutputs = 300;
    const int srcLen = numOutputs + 511;
    const auto src = dsptest::randomSignal (std::size_t (srcLen), 12);
    const auto kernel = dsptest::randomKernel (13);
    const auto expected = validReference (src, kernel);

    int bytes = 0;
    // The ippfull route has its own size query and init, and its buffer must come from those calls
    // rather than from the valid-convolution ones.
    ASSERT_EQ (ippfull::getBufferSize (srcLen, 512, &bytes), ippStsNoErr);
    Buffer buffer (ippsMalloc_8u (bytes));
    ASSERT_EQ (ippfull::init (srcLen, 512, buffer.get()), ippStsNoErr);

    std::vector<double> out (static_cast<std::size_t> (numOutputs));
    const double* kernels[] = {kernel.data()};
    double* outputs[] = {out.data()};
    ASSERT_EQ (ippfull::convolveValid (src.data(), srcLen, kernels, 1, 512, outputs, buffer.get()),
               ippStsNoErr);
    EXPECT_LT (dsptest::maxAbsDifference (out.data(), expected.data(), out.size()), 1e-14);
}

//==============================================================================
namespace partitioned
{
// A prepared partitioned buffer together with the block lengths that GetRange reported for it.
struct Stream
{
    Buffer buffer;
    int minLen = 0;
    int maxLen = 0;
};

// Calls GetRange, GetBufferSize, allocation and Init in that order, for a fixed 512-tap kernel and
// numChannels independent channels.
Stream makeStream (int maxSrcLen, int numChannels)
{
    Stream stream;
    EXPECT_EQ (brevoltaConvolvePartitionedGetRange (maxSrcLen, 512, &stream.minLen, &stream.maxLen),
               ippStsNoErr);
    int bytes = 0;
    EXPECT_EQ (brevoltaConvolvePartitionedGetBufferSize (maxSrcLen, 512, numChannels, &bytes), ippStsNoErr);
    stream.buffer.reset (ippsMalloc_8u (bytes));
    EXPECT_EQ (brevoltaConvolvePartitionedInit (maxSrcLen, 512, numChannels, stream.buffer.get()),
               ippStsNoErr);
    return stream;
}

} // namespace partitioned

class PartitionedConvolution : public testing::TestWithParam<int>
{
};

TEST_P (PartitionedConvolution, GivesEachBlocksRunningFirSumWhileTheKernelChangesEveryBlock)
{
    // Blocks of one length, each with its own kernel applied to the whole
    // history; every fifth block says it does not continue the stream, which
    // makes the delay line be rebuilt from the history.
    const int n = GetParam();
    // At least 12 blocks and roughly 3000 samples in all; for example n = 16 gives 187 blocks, and
    // n = 256 gives 3000 / 256 = 11, raised to 12.
    const int numBlocks = std::max (12, 3000 / n);
    // The signal holds 511 leading samples plus n per block, so every block's window of n + 511
    // samples stays inside it.
    const auto signal = dsptest::randomSignal (std::size_t (511 + n * numBlocks), 7u + std::uint32_t (n));
    auto stream = partitioned::makeStream (n + 511, 1);
    ASSERT_GE (n, stream.minLen);
    ASSERT_LE (n, stream.maxLen);

    double worst = 0.0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto kernel = dsptest::randomKernel (100u + std::uint32_t (b % 7));
        // Block b's window starts b * n samples in, so each window shares its first 511 samples
        // with the tail of the one before.
        const double* src = signal.data() + std::size_t (b) * std::size_t (n);
        std::vector<double> out (static_cast<std::size_t> (n));
        const double* kernels[] = {kernel.data()};
        double* outputs[] = {out.data()};
        // The fourth argument is false for blocks 0, 5, 10 and so on, and true otherwise; channel
        // 0 is the only channel.
        ASSERT_EQ (brevoltaConvolvePartitioned_64f (src, n + 511, 0, b % 5 != 0, kernels, 1, 512, outputs,
                                                    stream.buffer.get()),
                   ippStsNoErr);

        const std::vector<double> window (src, src + n + 511);
        const auto full = dsptest::firReference (window, kernel);
        // Only the last n reference outputs of each window are compared, the ones where the whole
        // kernel lies inside the window.
        worst = std::max (worst, dsptest::maxAbsDifference (out.data(), full.data() + 511, out.size()));
    }

    EXPECT_LT (worst, 1e-14);
}

INSTANTIATE_TEST_SUITE_P (BlockLengths, PartitionedConvolution,
                          testing::Values (16, 17, 31, 32, 33, 64, 100, 128, 129, 200, 255, 256),
                          [] (const testing::TestParamInfo<int>& info)
                          { return dsptest::countName (info.param, "Sample"); });

TEST (PartitionedConvolutionCalls, RefuseLengthsBuffersAndChannelsTheyWereNotPreparedFor)
{
    // Two channels, 0 and 1; a maximum of 256 + 511 samples gives block lengths 16 to 256, as the
    // next two checks require.
    auto stream = partitioned::makeStream (256 + 511, 2);
    EXPECT_EQ (stream.minLen, 16);
    EXPECT_EQ (stream.maxLen, 256);

    const auto src = dsptest::randomSignal (2000, 1);
    const auto kernel = dsptest::randomKernel (2);
    std::vector<double> out (1000, 7.0);
    const double* kernels[] = {kernel.data()};
    double* outputs[] = {out.data()};

    // Block lengths 15 and 257 lie outside the reported range, and 1 lies far below it.
    for (int n : {15, 257, 1})
        EXPECT_NE (brevoltaConvolvePartitioned_64f (src.data(), n + 511, 0, 0, kernels, 1, 512, outputs,
                                                    stream.buffer.get()),
                   ippStsNoErr)
            << n;

    // Channel 2 is refused because the stream was prepared for two channels only.
    EXPECT_NE (brevoltaConvolvePartitioned_64f (src.data(), 64 + 511, 2, 0, kernels, 1, 512, outputs,
                                                stream.buffer.get()),
               ippStsNoErr);
    // A 256-tap kernel is refused on a buffer prepared for 512 taps.
    EXPECT_NE (brevoltaConvolvePartitioned_64f (src.data(), 64 + 255, 0, 0, kernels, 1, 256, outputs,
                                                stream.buffer.get()),
               ippStsNoErr);

    // A zero-filled buffer that no Init call has prepared must be refused.
    Buffer unprepared (ippsMalloc_8u (4096));
    std::memset (unprepared.get(), 0, 4096);
    EXPECT_NE (brevoltaConvolvePartitioned_64f (src.data(), 64 + 511, 0, 0, kernels, 1, 512, outputs,
                                                unprepared.get()),
               ippStsNoErr);
    // Still 7.0: none of the refused calls wrote to the output.
    EXPECT_EQ (out[0], 7.0);

    // Too short a prepared block for any partition, and the switch that makes
    // the family unavailable as with the real library.
    int minLen = 0, maxLen = 0, bytes = 0;
    // A prepared length of 15 + 511 leaves blocks shorter than the minimum of 16, so no range
    // exists.
    EXPECT_NE (brevoltaConvolvePartitionedGetRange (15 + 511, 512, &minLen, &maxLen), ippStsNoErr);
    // The switch is global state and is turned back off at the end so that later tests see the
    // family available again.
    ippstandin::disablePartitionedConvolution (true);
    EXPECT_NE (brevoltaConvolvePartitionedGetRange (4096, 512, &minLen, &maxLen), ippStsNoErr);
    EXPECT_NE (brevoltaConvolvePartitionedGetBufferSize (4096, 512, 2, &bytes), ippStsNoErr);
    ippstandin::disablePartitionedConvolution (false);
    EXPECT_EQ (brevoltaConvolvePartitionedGetBufferSize (4096, 512, 2, &bytes), ippStsNoErr);
}

TEST (PartitionedConvolutionCalls, GiveTheSameOutputsForKernelsTogetherAloneCachedOrNew)
{
    // Channel 0 applies three kernels at once; channels 1 to 3, fed the same
    // blocks, one kernel each. Seven kernels take turns, so the spectrum cache
    // keeps turning over. Outputs must agree bit for bit.
    const int n = 48;
    // Twenty blocks of 48 samples each, after the 511 samples that the first window needs.
    const auto signal = dsptest::randomSignal (std::size_t (511 + 20 * n), 3);
    std::vector<std::vector<double>> kernels;

    for (std::uint32_t seed = 40; seed < 47; ++seed)
        kernels.push_back (dsptest::randomKernel (seed));

    // Four channels, so the grouped run and the three lone runs each keep their own delay line.
    auto stream = partitioned::makeStream (n + 511, 4);

    for (int b = 0; b < 20; ++b)
    {
        SCOPED_TRACE (b);
        const double* src = signal.data() + std::size_t (b) * std::size_t (n);
        // Kernel indices b, b + 3 and b + 5 modulo 7, so block 0 uses kernels 0, 3 and 5 and block
        // 1 uses 1, 4 and 6.
        const double* three[] = {kernels[std::size_t (b) % 7].data(), kernels[std::size_t (b + 3) % 7].data(),
                                 kernels[std::size_t (b + 5) % 7].data()};
        std::vector<double> together (3 * std::size_t (n)), alone (3 * std::size_t (n));

        double* togetherOut[] = {together.data(), together.data() + n, together.data() + 2 * n};
        // The stream is marked as continuing from block 1 onwards, the same on every channel, so
        // all channels see the same history.
        ASSERT_EQ (brevoltaConvolvePartitioned_64f (src, n + 511, 0, b > 0, three, 3, 512, togetherOut,
                                                    stream.buffer.get()),
                   ippStsNoErr);

        for (int k = 0; k < 3; ++k)
        {
            const double* one[] = {three[k]};
            double* aloneOut[] = {alone.data() + k * n};
            ASSERT_EQ (brevoltaConvolvePartitioned_64f (src, n + 511, 1 + k, b > 0, one, 1, 512, aloneOut,
                                                        stream.buffer.get()),
                       ippStsNoErr);
        }

        // The three grouped outputs, laid end to end, must equal the three lone outputs byte for
        // byte.
        EXPECT_EQ (std::memcmp (together.data(), alone.data(), sizeof (double) * together.size()), 0);
    }
}

//==============================================================================
/** Distance between two doubles in units in the last place of b. */
double ulpsBetween (double a, double b)
{
    // The ulp of b is the gap from |b| to the next larger double, so b = 1.0 gives 2^-52 and the
    // result counts how many such gaps lie between a and b.
    const double ulp = std::nextafter (std::abs (b), std::numeric_limits<double>::infinity()) - std::abs (b);
    return std::abs (a - b) / ulp;
}

TEST (IppExp, StaysWithinTwoUlpOfTheLibraryOverTheWholeNormalRange)
{
    // Uniform over the range whose results are normal, and dense near 0 where
    // the reduction does nothing.
    auto values = dsptest::randomSignal (200000, 3, 708.0);
    const auto small = dsptest::randomSignal (50000, 4, 1.0);
    values.insert (values.end(), small.begin(), small.end());

    // A grid from -708.39 to 709.78 in steps of 0.07, covering both ends of the range where
    // results are normal.
    for (int i = -70839; i <= 70978; i += 7)
        values.push_back (i * 0.01);

    std::vector<double> out (values.size());
    ASSERT_EQ (ippsExp_64f (values.data(), out.data(), int (values.size())), ippStsNoErr);

    // The first value outside two ulps stops the test and prints the input that caused it.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_LE (ulpsBetween (out[i], std::exp (values[i])), 2.0) << values[i];
}

struct ExpCase
{
    const char* name;
    double x;
    // A NaN here can only be detected with isnan, because NaN never compares equal to itself.
    double expected; // NaN: expect NaN
};

TEST (IppExp, EdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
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
        // The -1.0 start means an output that the call leaves unwritten fails the check.
        ASSERT_EQ (ippsExp_64f (&c.x, &one, 1), ippStsNoErr);
        // The same input placed in the middle of a five-element vector must give the same result
        // as when it is processed alone.
        const double five[] = {1.0, 2.0, c.x, 3.0, 4.0};
        double outFive[5] = {};
        ASSERT_EQ (ippsExp_64f (five, outFive, 5), ippStsNoErr);

        for (double result : {one, outFive[2]})
        {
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

    // Steps of 0.001 from -760 to -700 give about 60000 inputs across the point near -708.4 where
    // exp would turn subnormal.
    for (double x = -760.0; x < -700.0; x += 1e-3)
        values.push_back (x);

    std::vector<double> out (values.size());
    ASSERT_EQ (ippsExp_64f (values.data(), out.data(), int (values.size())), ippStsNoErr);

    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_FALSE (dsptest::isSubnormal (out[i])) << values[i];
}

TEST (IppExp, RefusesMissingArraysAndEmptyLengths)
{
    double x = 0.0, y = 0.0;
    EXPECT_EQ (ippsExp_64f (nullptr, &y, 1), ippStsNullPtrErr);
    EXPECT_EQ (ippsExp_64f (&x, nullptr, 1), ippStsNullPtrErr);
    // A zero length is a size error rather than an empty success.
    EXPECT_EQ (ippsExp_64f (&x, &y, 0), ippStsSizeErr);
}

//==============================================================================
class RealFft
{
public:
    // Queries the spec, init and work sizes, allocates the spec and work blocks, and builds the
    // spec inside specMemory; initBytes is queried but no init buffer is passed.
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

    // spec points into specMemory, so the object must outlive every transform that uses spec.
    Buffer specMemory, work;
    IppsFFTSpec_R_64f* spec = nullptr;
};

TEST (IppRealFft, ForwardGivesTheDftInCcsFormAndTheInverseUndoesIt)
{
    for (int order = 0; order <= 10; ++order)
    {
        SCOPED_TRACE (order);
        // Orders 0 to 10 give lengths 1 to 1024.
        const auto n = std::size_t (1) << order;
        const auto x = dsptest::randomSignal (n, std::uint32_t (100 + order));

        RealFft fft (order, IPP_FFT_DIV_INV_BY_N);
        // CCS holds real and imaginary pairs for bins 0 to n/2, which is n + 2 doubles; the 99.0
        // fill exposes unwritten slots.
        std::vector<double> ccs (n + 2, 99.0), back (n, 99.0);
        ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), ccs.data(), fft.spec, fft.work.get()), ippStsNoErr);

        std::vector<std::complex<double>> complexX (n);

        for (std::size_t i = 0; i < n; ++i)
            complexX[i] = x[i];

        // The forward DFT is the conjugate of n times the inverse of the conjugate;
        // x is real, so it is n times the conjugated inverse.
        const auto inverse = dsptest::inverseDftReference (complexX);
        // The tolerance grows with the length, for example 1.024e-11 at n = 1024.
        const double tolerance = 1e-14 * double (n);

        for (std::size_t m = 0; m <= n / 2; ++m)
        {
            EXPECT_NEAR (ccs[2 * m], double (n) * inverse[m].real(), tolerance) << m;
            EXPECT_NEAR (ccs[2 * m + 1], -double (n) * inverse[m].imag(), tolerance) << m;
        }

        // Bins 0 and n/2 are real (one bin when n is 1).
        EXPECT_EQ (ccs[1], 0.0);
        // For n = 1, n/2 is 0, so this index is 1 again and the check repeats the previous one.
        EXPECT_EQ (ccs[2 * (n / 2) + 1], 0.0);

        ASSERT_EQ (ippsFFTInv_CCSToR_64f (ccs.data(), back.data(), fft.spec, fft.work.get()), ippStsNoErr);
        // With the inverse divided by n, the round trip must give back x.
        EXPECT_LT (dsptest::maxAbsDifference (back.data(), x.data(), n), 1e-14 * double (order + 1));
    }
}

TEST (IppRealFft, ScalesAsItsFlagSaysAndIgnoresTheImaginaryPartsOfTheEndBins)
{
    constexpr int order = 5;
    constexpr std::size_t n = 32;
    const auto x = dsptest::randomSignal (n, 9);
    std::vector<double> plain (n + 2), scaled (n + 2), back (n);

    // Order 5 gives n = 32 and 34 CCS values.
    RealFft unscaled (order, IPP_FFT_NODIV_BY_ANY);
    ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), plain.data(), unscaled.spec, unscaled.work.get()),
               ippStsNoErr);

    RealFft forwardByN (order, IPP_FFT_DIV_FWD_BY_N);
    ASSERT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), scaled.data(), forwardByN.spec, forwardByN.work.get()),
               ippStsNoErr);

    // Dividing the forward transform by n must scale every CCS value, including the zero imaginary
    // parts, by 1/32.
    for (std::size_t i = 0; i < n + 2; ++i)
        EXPECT_NEAR (scaled[i], plain[i] / double (n), 1e-15) << i;

    // Unscaled both ways, the round trip gives n times the signal, whatever
    // stands in the imaginary parts of bins 0 and n/2.
    plain[1] = 5.0;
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
    // A flag value of 3 is refused as a bad flag.
    EXPECT_EQ (ippsFFTGetSize_R_64f (4, 3, ippAlgHintNone, &a, &b, &c), ippStsFftFlagErr);
    EXPECT_EQ (ippsFFTGetSize_R_64f (4, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, nullptr, &b, &c),
               ippStsNullPtrErr);

    RealFft fft (4, IPP_FFT_NODIV_BY_ANY);
    std::vector<double> x (16), y (18);
    // Null source, null spec and null work buffer are each refused as null pointers.
    EXPECT_EQ (ippsFFTFwd_RToCCS_64f (nullptr, y.data(), fft.spec, fft.work.get()), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTInv_CCSToR_64f (y.data(), x.data(), nullptr, fft.work.get()), ippStsNullPtrErr);
    EXPECT_EQ (ippsFFTFwd_RToCCS_64f (x.data(), y.data(), fft.spec, nullptr), ippStsNullPtrErr);
}
} // namespace
