/*
 * Tests PartitionedConvolution, which filters blocks of a stream with kernels given per call and
 * compares the result with a direct FIR sum. Each process call takes a block plus the 511 samples
 * before it, a channel index, a flag telling whether the block continues that channel's stream,
 * the kernels and one output per kernel. The tests cover every block length in the prepared range
 * and the refusal of calls outside what prepare allowed. They also require bit-identical outputs
 * whether kernels are applied together or alone, cached or new.
 */
#include "DspTestHelpers.h"
#include "PartitionedConvolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace brevolta;

namespace
{
// EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from void functions; a
// failed prepare still reports, and the stream is returned anyway.
std::unique_ptr<PartitionedConvolution> makeStream (int maxSrcLen, int numChannels)
{
    auto stream = std::make_unique<PartitionedConvolution>();
    EXPECT_TRUE (stream->prepare (maxSrcLen, 512, numChannels));
    return stream;
}

class EveryPartitionLength : public testing::TestWithParam<int>
{
};

TEST_P (EveryPartitionLength, GivesEachBlocksRunningFirSumWhileTheKernelChangesEveryBlock)
{
    // Blocks of one length, each with its own kernel applied to the whole
    // history; every fifth block says it does not continue the stream, which
    // makes the delay line be rebuilt from the history.
    const int n = GetParam();
    // At least 12 blocks, otherwise about 3000 samples: 187 blocks of 16, 12 of 256.
    const int numBlocks = std::max (12, 3000 / n);
    // Long enough for the last block's full window; the seed differs per length.
    const auto signal = DspTest::randomSignal (std::size_t (511 + n * numBlocks), 7u + std::uint32_t (n));
    auto stream = makeStream (n + 511, 1);
    ASSERT_GE (n, stream->getMinBlockLength());
    ASSERT_LE (n, stream->getMaxBlockLength());

    double worst = 0.0;

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto kernel = DspTest::randomKernel (100u + std::uint32_t (b % 7));
        // Blocks hop by n, so each window of n + 511 samples overlaps the previous one by 511,
        // which is what a continuing block relies on.
        const double* src = signal.data() + std::size_t (b) * std::size_t (n);
        std::vector<double> out (static_cast<std::size_t> (n));
        const double* kernels[] = {kernel.data()};
        double* outputs[] = {out.data()};
        // Block 0 and every fifth block pass false, so the first call on the channel is a fresh
        // start too.
        ASSERT_TRUE (stream->process (src, n + 511, 0, b % 5 != 0, kernels, 1, 512, outputs));

        const std::vector<double> window (src, src + n + 511);
        // The first 511 samples of the full sum have only part of the window behind them, so the n
        // outputs line up with full from index 511.
        const auto full = DspTest::firReference (window, kernel);
        worst = std::max (worst, DspTest::maxAbsDifference (out.data(), full.data() + 511, out.size()));
    }

    EXPECT_LT (worst, 1e-14);
}

INSTANTIATE_TEST_SUITE_P (BlockLengths, EveryPartitionLength,
                          testing::Values (16, 17, 31, 32, 33, 64, 100, 128, 129, 200, 255, 256),
                          [] (const testing::TestParamInfo<int>& info)
                          { return DspTest::countName (info.param, "Sample"); });

TEST (PartitionedConvolutionCalls, RefuseLengthsBuffersAndChannelsTheyWereNotPreparedFor)
{
    auto stream = makeStream (256 + 511, 2);
    // Prepared with room for 256 + 511 samples, the accepted block lengths run from 16 to 256.
    EXPECT_EQ (stream->getMinBlockLength(), 16);
    EXPECT_EQ (stream->getMaxBlockLength(), 256);

    const auto src = DspTest::randomSignal (2000, 1);
    const auto kernel = DspTest::randomKernel (2);
    std::vector<double> out (1000, 7.0);
    const double* kernels[] = {kernel.data()};
    double* outputs[] = {out.data()};

    // 15 and 1 are below the minimum and 257 above the maximum.
    for (int n : {15, 257, 1})
        EXPECT_FALSE (stream->process (src.data(), n + 511, 0, false, kernels, 1, 512, outputs))
            << n;

    // Channel 2 does not exist on a two-channel stream, and 256 differs from the 512 passed to
    // prepare.
    EXPECT_FALSE (stream->process (src.data(), 64 + 511, 2, false, kernels, 1, 512, outputs));
    EXPECT_FALSE (stream->process (src.data(), 64 + 255, 0, false, kernels, 1, 256, outputs));

    PartitionedConvolution unprepared;
    EXPECT_FALSE (unprepared.process (src.data(), 64 + 511, 0, false, kernels, 1, 512, outputs));
    // Every refused call left the output untouched, so its first sample still holds the 7 it was
    // filled with.
    EXPECT_EQ (out[0], 7.0);

    // Too short a prepared block for any partition.
    int minLen = 0, maxLen = 0;
    // getBlockLengthRange and prepare agree: 15 + 511 leaves a largest block of 15, under the
    // minimum of 16, while 4096 fits.
    EXPECT_FALSE (PartitionedConvolution::getBlockLengthRange (15 + 511, 512, minLen, maxLen));
    EXPECT_FALSE (unprepared.prepare (15 + 511, 512, 2));
    EXPECT_TRUE (PartitionedConvolution::getBlockLengthRange (4096, 512, minLen, maxLen));
    EXPECT_TRUE (unprepared.prepare (4096, 512, 2));
}

TEST (PartitionedConvolutionCalls, GiveTheSameOutputsForKernelsTogetherAloneCachedOrNew)
{
    // Channel 0 applies three kernels at once; channels 1 to 3, fed the same
    // blocks, one kernel each. Seven kernels take turns, so the spectrum cache
    // keeps turning over. Outputs must agree bit for bit.
    const int n = 48;
    const auto signal = DspTest::randomSignal (std::size_t (511 + 20 * n), 3);
    std::vector<std::vector<double>> kernels;

    for (std::uint32_t seed = 40; seed < 47; ++seed)
        kernels.push_back (DspTest::randomKernel (seed));

    // Four channels: 0 for the three kernels together, 1 to 3 for each alone.
    auto stream = makeStream (n + 511, 4);

    for (int b = 0; b < 20; ++b)
    {
        SCOPED_TRACE (b);
        const double* src = signal.data() + std::size_t (b) * std::size_t (n);
        // Offsets 0, 3 and 5 into the seven kernels, so each block uses a different set.
        const double* three[] = {kernels[std::size_t (b) % 7].data(), kernels[std::size_t (b + 3) % 7].data(),
                                 kernels[std::size_t (b + 5) % 7].data()};
        std::vector<double> together (3 * std::size_t (n)), alone (3 * std::size_t (n));

        double* togetherOut[] = {together.data(), together.data() + n, together.data() + 2 * n};
        // Only block 0 starts fresh; every later block continues its channel.
        ASSERT_TRUE (stream->process (src, n + 511, 0, b > 0, three, 3, 512, togetherOut));

        for (int k = 0; k < 3; ++k)
        {
            const double* one[] = {three[k]};
            double* aloneOut[] = {alone.data() + k * n};
            ASSERT_TRUE (stream->process (src, n + 511, 1 + k, b > 0, one, 1, 512, aloneOut));
        }

        EXPECT_EQ (std::memcmp (together.data(), alone.data(), sizeof (double) * together.size()), 0);
    }
}
} // namespace
