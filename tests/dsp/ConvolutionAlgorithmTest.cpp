/*
 * Exercises a streaming FIR convolver against a direct-sum reference. Each instance is prepared
 * with a block size and a channel count. Blocks are then fed one channel at a time with a
 * caller-owned kernel, and the filter history carries over between calls. The tests require that
 * the output does not depend on how the signal is cut into blocks. They also require that
 * processAll matches separate process calls bit for bit, that channels do not share history, and
 * that empty blocks leave history unchanged. Calls made before a valid prepare, or naming a
 * channel out of range, must leave the output buffer unchanged, and re-preparing restarts from
 * silence.
 */
#include "ConvolutionAlgorithm.h"
#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Feeds the signal in blocks of the given lengths (cycled) and returns the output.
std::vector<double> filterInBlocks (ConvolutionAlgorithm& convolution, const std::vector<double>& signal,
                                    const std::vector<double>& kernel, const std::vector<int>& lengths,
                                    int channel = 0)
{
    // Zero-filled so that any part never written by the convolver shows up as a mismatch.
    std::vector<double> output (signal.size(), 0.0);
    std::size_t position = 0;

    for (std::size_t i = 0; position < signal.size(); ++i)
    {
        // Block lengths cycle and the last one is cut to what remains. For 3000 samples with {1,
        // 37, 512}, five full cycles cover 2750, then 1 and 37 follow, then a final block of 212.
        const auto length = std::min (std::size_t (lengths[i % lengths.size()]), signal.size() - position);
        convolution.process (signal.data() + position, int (length), channel, kernel.data(),
                             output.data() + position);
        position += length;
    }

    return output;
}

struct SplitCase
{
    const char* name;
    int preparedBlockSize;
    std::vector<int> lengths;
};

void PrintTo (const SplitCase& c, std::ostream* os)
{
    *os << c.name << ": prepared for " << c.preparedBlockSize << ", blocks of";

    for (const int length : c.lengths)
        *os << ' ' << length;
}

class StreamingConvolution : public testing::TestWithParam<SplitCase>
{
};

TEST_P (StreamingConvolution, GivesTheRunningFirSumWhateverTheBlockSplit)
{
    const auto& c = GetParam();
    const auto signal = dsptest::randomSignal (3000, 21);
    const auto kernel = dsptest::randomKernel (22);
    // The reference sums in long double, so a bound of 1e-14 leaves room for only the convolver's
    // own rounding.
    const auto expected = dsptest::firReference (signal, kernel);

    ConvolutionAlgorithm convolution;
    convolution.prepare (c.preparedBlockSize, 1);
    const auto output = filterInBlocks (convolution, signal, kernel, c.lengths);

    EXPECT_LT (dsptest::maxAbsDifference (output.data(), expected.data(), signal.size()), 1e-14);
}

INSTANTIATE_TEST_SUITE_P (Splits, StreamingConvolution,
                          testing::Values (SplitCase{"OneBlock", 3000, {3000}},
                                           SplitCase{"Mixed", 512, {1, 37, 512}},
                                           SplitCase{"Single", 64, {1}},
                                           SplitCase{"Hosts", 1024, {1024, 100, 333, 7}},
                                           SplitCase{"LongerThanPrepared", 100, {1000, 250}}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ConvolutionAlgorithm, ProcessAllGivesExactlyWhatProcessGivesPerKernel)
{
    const auto signal = dsptest::randomSignal (2400, 31);
    const auto kernelA = dsptest::randomKernel (32);
    const auto kernelB = dsptest::randomKernel (33);

    // Each size divides 2400 evenly (150, 24, 4 and 1 blocks), so every call gets a full block.
    for (int blockSize : {16, 100, 600, 2400})
    {
        SCOPED_TRACE (blockSize);
        ConvolutionAlgorithm together, aloneA, aloneB;
        together.prepare (blockSize, 1);
        aloneA.prepare (blockSize, 1);
        aloneB.prepare (blockSize, 1);

        std::vector<double> a (signal.size()), b (signal.size()), refA (signal.size()), refB (signal.size());

        for (std::size_t p = 0; p < signal.size(); p += std::size_t (blockSize))
        {
            const double* kernels[] = {kernelA.data(), kernelB.data()};
            double* outputs[] = {a.data() + p, b.data() + p};
            // The two kernels run over the same input and channel 0 in one call, while aloneA and
            // aloneB each keep their own history.
            together.processAll (signal.data() + p, blockSize, 0, kernels, 2, outputs);
            aloneA.process (signal.data() + p, blockSize, 0, kernelA.data(), refA.data() + p);
            aloneB.process (signal.data() + p, blockSize, 0, kernelB.data(), refB.data() + p);
        }

        // Compared with memcmp, so processAll may not differ from process even in rounding.
        EXPECT_EQ (std::memcmp (a.data(), refA.data(), sizeof (double) * a.size()), 0);
        EXPECT_EQ (std::memcmp (b.data(), refB.data(), sizeof (double) * b.size()), 0);
    }
}

TEST (ConvolutionAlgorithm, ChannelsKeepTheirOwnHistories)
{
    const auto left = dsptest::randomSignal (1000, 41);
    const auto right = dsptest::randomSignal (1000, 42);
    const auto kernel = dsptest::randomKernel (43);

    ConvolutionAlgorithm convolution;
    convolution.prepare (128, 2);
    std::vector<double> outLeft (1000), outRight (1000);

    for (std::size_t p = 0; p < 1000; p += 100)
    {
        // The right channel is fed before the left in every round, so any history shared between
        // channels would corrupt both outputs.
        convolution.process (right.data() + p, 100, 1, kernel.data(), outRight.data() + p);
        convolution.process (left.data() + p, 100, 0, kernel.data(), outLeft.data() + p);
    }

    const auto expectedLeft = dsptest::firReference (left, kernel);
    const auto expectedRight = dsptest::firReference (right, kernel);
    EXPECT_LT (dsptest::maxAbsDifference (outLeft.data(), expectedLeft.data(), 1000), 1e-14);
    EXPECT_LT (dsptest::maxAbsDifference (outRight.data(), expectedRight.data(), 1000), 1e-14);
}

TEST (ConvolutionAlgorithm, AnEmptyBlockLeavesTheHistoryAsItWas)
{
    const auto signal = dsptest::randomSignal (600, 51);
    const auto kernel = dsptest::randomKernel (52);
    ConvolutionAlgorithm convolution;
    convolution.prepare (300, 1);

    std::vector<double> output (600);
    convolution.process (signal.data(), 300, 0, kernel.data(), output.data());
    // A zero-length call sits between the two halves. The final output must still match an
    // unbroken run.
    convolution.process (signal.data(), 0, 0, kernel.data(), output.data() + 300);
    convolution.process (signal.data() + 300, 300, 0, kernel.data(), output.data() + 300);

    const auto expected = dsptest::firReference (signal, kernel);
    EXPECT_LT (dsptest::maxAbsDifference (output.data(), expected.data(), 600), 1e-14);
}

TEST (ConvolutionAlgorithm, OutOfContractCallsTouchNothing)
{
    const auto signal = dsptest::randomSignal (64, 61);
    const auto kernel = dsptest::randomKernel (62);
    std::vector<double> output (64, 5.0);

    ConvolutionAlgorithm unprepared;
    EXPECT_FALSE (unprepared.isPrepared());
    unprepared.process (signal.data(), 64, 0, kernel.data(), output.data());
    EXPECT_EQ (output[0], 5.0);

    // A block size of 0, a channel count of 0, and a negative block size each leave the convolver
    // unprepared.
    for (auto sizes : {std::pair{0, 2}, std::pair{64, 0}, std::pair{-3, 2}})
    {
        ConvolutionAlgorithm convolution;
        convolution.prepare (sizes.first, sizes.second);
        EXPECT_FALSE (convolution.isPrepared());
        convolution.process (signal.data(), 64, 0, kernel.data(), output.data());
        EXPECT_EQ (output[0], 5.0);
    }

    ConvolutionAlgorithm convolution;
    convolution.prepare (64, 2);
    // With two channels prepared, channels 2 and -1 are out of range, and the buffer must keep its
    // 5.0.
    convolution.process (signal.data(), 64, 2, kernel.data(), output.data());
    convolution.process (signal.data(), 64, -1, kernel.data(), output.data());
    EXPECT_EQ (output[0], 5.0);

    // Re-preparing restarts from silence.
    convolution.process (signal.data(), 64, 0, kernel.data(), output.data());
    // The preceding call left history behind. After prepare, the output must equal a filter
    // started from silence.
    convolution.prepare (64, 2);
    convolution.process (signal.data(), 64, 0, kernel.data(), output.data());
    const auto expected = dsptest::firReference (signal, kernel);
    EXPECT_LT (dsptest::maxAbsDifference (output.data(), expected.data(), 64), 1e-14);
}
} // namespace
