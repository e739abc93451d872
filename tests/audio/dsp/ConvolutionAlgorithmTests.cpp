/*
 * Checks ConvolutionAlgorithm's streaming filter against a direct FIR sum accumulated in long
 * double. Random signals pass through process or processAll in blocks whose lengths cycle from a
 * list. filterInBlocks and filterWithKernels do the feeding; the latter also records which block
 * each sample fell in, so that runningFirReference can apply at each output sample the kernel
 * passed with that sample's block, over the whole input history. Most cases prepare a fresh
 * convolution for a block size and channel count before processing. Outputs must agree either
 * within an absolute 1e-14, or byte for byte where processAll is set against process or channels
 * that share an input.
 */
#include "ConvolutionAlgorithm.h"
#include "DspTestHelpers.h"
#include "IppLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <ostream>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
// Feeds the signal in blocks of the given lengths (cycled) and returns the output.
std::vector<double> filterInBlocks (ConvolutionAlgorithm& convolution, const std::vector<double>& signal,
                                    const std::vector<double>& kernel, const std::vector<int>& lengths,
                                    int channel = 0)
{
    // Zero-filled so that the comparison sees zeros wherever the convolution left a sample
    // unwritten.
    std::vector<double> output (signal.size(), 0.0);
    std::size_t position = 0;

    // Runs until the signal is used up rather than for a count of blocks. Example: 3000 samples
    // with lengths {1000, 250} give blocks of 1000, 250, 1000, 250 and a last one cut to the 500
    // that remain.
    for (std::size_t i = 0; position < signal.size(); ++i)
    {
        // lengths must be non-empty for the modulo and must hold a nonzero entry, or position
        // never advances. A zero still calls process with an empty block, which is how the
        // empty-block splits reach the convolution.
        const auto length = std::min (std::size_t (lengths[i % lengths.size()]), signal.size() - position);
        convolution.process (signal.data() + position, int (length), channel, kernel.data(),
                             output.data() + position);
        position += length;
    }

    return output;
}

using KernelForBlock = std::function<const std::vector<double>&(std::size_t block)>;

/** Feeds the signal in blocks of the given lengths (cycled), block b filtered
    with kernelFor (b); records which block each sample belonged to. */
std::vector<double> filterWithKernels (ConvolutionAlgorithm& convolution, const std::vector<double>& signal,
                                       const std::vector<int>& lengths, const KernelForBlock& kernelFor,
                                       std::vector<std::size_t>& blockOfSample, int channel = 0)
{
    std::vector<double> output (signal.size(), 0.0);
    blockOfSample.assign (signal.size(), 0);
    std::size_t position = 0;

    // kernelFor is asked once per block with the block index, and the vector it returns must stay
    // alive through the process call that reads its data pointer.
    for (std::size_t b = 0; position < signal.size(); ++b)
    {
        const auto length = std::min (std::size_t (lengths[b % lengths.size()]), signal.size() - position);
        convolution.process (signal.data() + position, int (length), channel, kernelFor (b).data(),
                             output.data() + position);
        // Tags every sample of block b with b, including the shortened last block; an empty block
        // tags nothing.
        std::fill (blockOfSample.begin() + std::ptrdiff_t (position),
                   blockOfSample.begin() + std::ptrdiff_t (position + length), b);
        position += length;
    }

    return output;
}

/** y[m] = sum_j k[j] x[m - j] with k the kernel of the block that holds m,
    applied to the whole history. */
std::vector<double> runningFirReference (const std::vector<double>& x, const KernelForBlock& kernelFor,
                                         const std::vector<std::size_t>& blockOfSample)
{
    // Each output uses the current block's kernel over all past input, not the kernel in force
    // when that input arrived. A convolution that switches kernels at a block boundary must
    // therefore give, for block b, what kernel b alone would give on the same history.
    std::vector<double> y (x.size(), 0.0);

    for (std::size_t m = 0; m < x.size(); ++m)
    {
        const auto& k = kernelFor (blockOfSample[m]);
        // Terms are widened before multiplying, so wherever long double is wider than double, the
        // reference rounds less than a double sum would.
        long double acc = 0;

        // The j <= m bound keeps m - j from wrapping below zero and stands for silence before the
        // signal. With 512-tap kernels, the first 511 outputs use fewer taps.
        for (std::size_t j = 0; j < k.size() && j <= m; ++j)
            acc += (long double)k[j] * (long double)x[m - j];

        y[m] = double (acc);
    }

    return y;
}

/** Seven kernels that take turns, one per block. */
struct ChangingKernels
{
    // Seven random 512-tap kernels, drawn from seeds 70 to 76.
    std::vector<std::vector<double>> kernels;

    ChangingKernels()
    {
        for (std::uint32_t seed = 70; seed < 77; ++seed)
            kernels.push_back (DspTest::randomKernel (seed));
    }

    const std::vector<double>& operator() (std::size_t block) const
    {
        // Block 9 gets kernel 2 and block 7 gets kernel 0 again, so neighbouring blocks always
        // differ.
        return kernels[block % kernels.size()];
    }
};

// name becomes the test case's name, preparedBlockSize goes to prepare, and lengths is cycled by
// the feeding helpers.
struct SplitCase
{
    const char* name;
    int preparedBlockSize;
    std::vector<int> lengths;
};

// gtest prints the parameter through this when a case fails, instead of as raw bytes.
void PrintTo (const SplitCase& c, std::ostream* os)
{
    *os << c.name << ": prepared for " << c.preparedBlockSize << ", blocks of";

    for (const int length : c.lengths)
        *os << ' ' << length;
}

class StreamingConvolution : public testing::TestWithParam<SplitCase>
{
};

// Input lies in ±1 and taps in ±0.05, so an output is bounded by 512 × 0.05 = 25.6. The 1e-14
// limit is therefore tight relative to the outputs' scale.
TEST_P (StreamingConvolution, GivesTheRunningFirSumWhateverTheBlockSplit)
{
    const auto& c = GetParam();
    const auto signal = DspTest::randomSignal (3000, 21);
    const auto kernel = DspTest::randomKernel (22);
    const auto expected = DspTest::firReference (signal, kernel);

    ConvolutionAlgorithm convolution;
    convolution.prepare (c.preparedBlockSize, 1);
    const auto output = filterInBlocks (convolution, signal, kernel, c.lengths);

    EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), signal.size()), 1e-14);
}

// OneBlock takes the whole signal in one call. LongerThanPrepared feeds 1000-sample blocks to a
// convolution prepared for 100, so blocks above the prepared size must filter correctly too.
INSTANTIATE_TEST_SUITE_P (Splits, StreamingConvolution,
                          testing::Values (SplitCase{"OneBlock", 3000, {3000}},
                                           SplitCase{"Mixed", 512, {1, 37, 512}},
                                           SplitCase{"Single", 64, {1}},
                                           SplitCase{"Hosts", 1024, {1024, 100, 333, 7}},
                                           SplitCase{"LongerThanPrepared", 100, {1000, 250}}),
                          [] (const auto& info) { return std::string (info.param.name); });

// Two kernels in one processAll call must give, to the bit, what two separate convolutions give
// with process. The block size of 2400 runs the whole signal as one block.
TEST (ConvolutionAlgorithm, ProcessAllGivesExactlyWhatProcessGivesPerKernel)
{
    const auto signal = DspTest::randomSignal (2400, 31);
    const auto kernelA = DspTest::randomKernel (32);
    const auto kernelB = DspTest::randomKernel (33);

    for (int blockSize : {16, 100, 600, 2400})
    {
        SCOPED_TRACE (blockSize);
        ConvolutionAlgorithm together, aloneA, aloneB;
        together.prepare (blockSize, 1);
        aloneA.prepare (blockSize, 1);
        aloneB.prepare (blockSize, 1);

        std::vector<double> a (signal.size()), b (signal.size()), refA (signal.size()), refB (signal.size());

        // 2400 divides evenly by 16, 100, 600 and 2400, so every block here is full length.
        for (std::size_t p = 0; p < signal.size(); p += std::size_t (blockSize))
        {
            const double* kernels[] = {kernelA.data(), kernelB.data()};
            double* outputs[] = {a.data() + p, b.data() + p};
            together.processAll (signal.data() + p, blockSize, 0, kernels, 2, outputs);
            aloneA.process (signal.data() + p, blockSize, 0, kernelA.data(), refA.data() + p);
            aloneB.process (signal.data() + p, blockSize, 0, kernelB.data(), refB.data() + p);
        }

        // memcmp compares bytes, so it also tells +0 from -0 and catches any difference in
        // rounding order.
        EXPECT_EQ (std::memcmp (a.data(), refA.data(), sizeof (double) * a.size()), 0);
        EXPECT_EQ (std::memcmp (b.data(), refB.data(), sizeof (double) * b.size()), 0);
    }
}

// Channel 1 runs before channel 0 in each block, so the outcome must not depend on the order in
// which channels are processed.
TEST (ConvolutionAlgorithm, ChannelsKeepTheirOwnHistories)
{
    const auto left = DspTest::randomSignal (1000, 41);
    const auto right = DspTest::randomSignal (1000, 42);
    const auto kernel = DspTest::randomKernel (43);

    ConvolutionAlgorithm convolution;
    convolution.prepare (128, 2);
    std::vector<double> outLeft (1000), outRight (1000);

    for (std::size_t p = 0; p < 1000; p += 100)
    {
        convolution.process (right.data() + p, 100, 1, kernel.data(), outRight.data() + p);
        convolution.process (left.data() + p, 100, 0, kernel.data(), outLeft.data() + p);
    }

    const auto expectedLeft = DspTest::firReference (left, kernel);
    const auto expectedRight = DspTest::firReference (right, kernel);
    EXPECT_LT (DspTest::maxAbsDifference (outLeft.data(), expectedLeft.data(), 1000), 1e-14);
    EXPECT_LT (DspTest::maxAbsDifference (outRight.data(), expectedRight.data(), 1000), 1e-14);
}

// An empty call between the two halves must neither advance nor clear the history. Its output
// pointer aims at samples that the next call overwrites.
TEST (ConvolutionAlgorithm, AnEmptyBlockLeavesTheHistoryAsItWas)
{
    const auto signal = DspTest::randomSignal (600, 51);
    const auto kernel = DspTest::randomKernel (52);
    ConvolutionAlgorithm convolution;
    convolution.prepare (300, 1);

    std::vector<double> output (600);
    convolution.process (signal.data(), 300, 0, kernel.data(), output.data());
    convolution.process (signal.data(), 0, 0, kernel.data(), output.data() + 300);
    convolution.process (signal.data() + 300, 300, 0, kernel.data(), output.data() + 300);

    const auto expected = DspTest::firReference (signal, kernel);
    EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), 600), 1e-14);
}

TEST (ConvolutionAlgorithm, OutOfContractCallsTouchNothing)
{
    const auto signal = DspTest::randomSignal (64, 61);
    const auto kernel = DspTest::randomKernel (62);
    // Filled with 5.0 so that any write by a call that should do nothing shows in the first
    // sample.
    std::vector<double> output (64, 5.0);

    ConvolutionAlgorithm unprepared;
    EXPECT_FALSE (unprepared.isPrepared());
    unprepared.process (signal.data(), 64, 0, kernel.data(), output.data());
    EXPECT_EQ (output[0], 5.0);

    // Pairs of block size and channel count: zero block size, zero channels and a negative block
    // size. Each must leave the convolution unprepared.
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
    // Channels 2 and -1 lie outside the two that were prepared.
    convolution.process (signal.data(), 64, 2, kernel.data(), output.data());
    convolution.process (signal.data(), 64, -1, kernel.data(), output.data());
    EXPECT_EQ (output[0], 5.0);

    // Re-preparing restarts from silence.
    convolution.process (signal.data(), 64, 0, kernel.data(), output.data());
    // Preparing again after audio has passed must clear the history, so the next block matches a
    // FIR that starts from silence.
    convolution.prepare (64, 2);
    convolution.process (signal.data(), 64, 0, kernel.data(), output.data());
    const auto expected = DspTest::firReference (signal, kernel);
    EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), 64), 1e-14);
}
//==============================================================================
// Every block length the engine may meet, on the partitioned path, the direct
// form and each transform size of the valid-part path, with the kernel
// changing every block.
class EveryBlockLength : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (EveryBlockLength, GivesEachBlocksRunningFirSumWhileTheKernelChanges)
{
    const auto [length, prepared] = GetParam();
    // Length 1 gives 1400 one-sample blocks. Three times the length ensures that even 2048-sample
    // blocks see at least three kernel changes.
    const auto signal = DspTest::randomSignal (std::size_t (std::max (1400, 3 * length)), 91);
    const ChangingKernels kernels;

    ConvolutionAlgorithm convolution;
    convolution.prepare (prepared, 1);
    std::vector<std::size_t> blockOfSample;
    const auto output = filterWithKernels (convolution, signal, {length}, kernels, blockOfSample);
    const auto expected = runningFirReference (signal, kernels, blockOfSample);

    EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), signal.size()), 1e-14);
}

// 16 lengths times 5 prepared sizes make 80 cases, several with blocks longer than the prepared
// size, such as 768 prepared for 512.
INSTANTIATE_TEST_SUITE_P (LengthsAndPreparedSizes, EveryBlockLength,
                          testing::Combine (testing::Values (1, 15, 16, 31, 32, 33, 64, 100, 128, 256, 384,
                                                             441, 480, 512, 768, 2048),
                                            testing::Values (512, 513, 1024, 4096, 8192)),
                          [] (const auto& info)
                          {
                              // For example "16SamplesBlocksPreparedFor512", or
                              // "1SampleBlocksPreparedFor512" for a single sample.
                              return DspTest::countName (std::get<0> (info.param), "Sample") +
                                     "BlocksPreparedFor" + std::to_string (std::get<1> (info.param));
                          });

// Lengths that change every few blocks switch between the paths and between
// partition lengths in mid-stream.
class ChangingSplits : public testing::TestWithParam<SplitCase>
{
};

TEST_P (ChangingSplits, GiveTheRunningFirSumWithOneKernelAndWithAKernelPerBlock)
{
    const auto& c = GetParam();
    const auto signal = DspTest::randomSignal (4000, 23);
    const ChangingKernels changing;
    const auto& fixedKernel = changing (0);

    // Each pass builds its own convolution, first with kernel 0 throughout and then with a new
    // kernel every block, so history from one pass never reaches the other.
    for (const bool kernelPerBlock : {false, true})
    {
        SCOPED_TRACE (kernelPerBlock ? "a kernel per block" : "one kernel");
        // Captures kernelPerBlock by reference and returns references into changing, which
        // outlives both passes.
        const KernelForBlock kernelFor = [&] (std::size_t b) -> const std::vector<double>&
        { return kernelPerBlock ? changing (b) : fixedKernel; };

        ConvolutionAlgorithm convolution;
        convolution.prepare (c.preparedBlockSize, 1);
        std::vector<std::size_t> blockOfSample;
        const auto output = filterWithKernels (convolution, signal, c.lengths, kernelFor, blockOfSample);
        const auto expected = runningFirReference (signal, kernelFor, blockOfSample);

        EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), signal.size()), 1e-14);
    }
}

// The lists mix lengths around the prepared size. EmptyBlocksBetween interleaves zero-length
// calls, and LongerThanPrepared passes blocks ten times the prepared size.
INSTANTIATE_TEST_SUITE_P (
    Splits, ChangingSplits,
    testing::Values (SplitCase{"PartitionLengths", 512, {32, 32, 33, 16, 16, 100, 100, 256, 64, 64, 64, 17}},
                     SplitCase{"PathsAlternate", 512, {16, 15, 16, 15, 16, 16, 257, 256, 256, 1}},
                     SplitCase{"HostSizes", 480, {480, 441, 100, 100, 32, 480, 128, 128, 7}},
                     SplitCase{"EmptyBlocksBetween", 256, {32, 0, 32, 32, 0, 0, 64, 0}},
                     SplitCase{"LongerThanPrepared", 100, {1000, 64, 64, 250}}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ConvolutionAlgorithm, ProcessAllMatchesProcessBitForBitWhileLengthsAndKernelsChange)
{
    const auto signal = DspTest::randomSignal (3000, 35);
    const ChangingKernels kernels;
    const std::vector<int> lengths = {64, 64, 32, 100, 1, 256, 256, 441, 16, 16};

    ConvolutionAlgorithm together, aloneA, aloneB;

    for (auto* c : {&together, &aloneA, &aloneB})
        c->prepare (512, 1);

    std::vector<double> a (signal.size()), b (signal.size()), refA (signal.size()), refB (signal.size());
    std::size_t position = 0;

    for (std::size_t block = 0; position < signal.size(); ++block)
    {
        const auto n = std::min (std::size_t (lengths[block % lengths.size()]), signal.size() - position);
        const auto& kernelA = kernels (block);
        // Offsetting B's kernel by one block means both kernels change every block and never
        // coincide.
        const auto& kernelB = kernels (block + 1);
        const double* both[] = {kernelA.data(), kernelB.data()};
        double* outputs[] = {a.data() + position, b.data() + position};
        together.processAll (signal.data() + position, int (n), 0, both, 2, outputs);
        aloneA.process (signal.data() + position, int (n), 0, kernelA.data(), refA.data() + position);
        aloneB.process (signal.data() + position, int (n), 0, kernelB.data(), refB.data() + position);
        position += n;
    }

    EXPECT_EQ (std::memcmp (a.data(), refA.data(), sizeof (double) * a.size()), 0);
    EXPECT_EQ (std::memcmp (b.data(), refB.data(), sizeof (double) * b.size()), 0);
}

// Channels 0 and 2 get the same signal and kernels; channel 1 gets another signal and kernels
// offset by three. Byte equality of the outer two shows that no state passes between channels.
TEST (ConvolutionAlgorithm, ChannelsFedTheSameSignalGiveIdenticalOutputsWhileKernelsChange)
{
    // Channel 1 runs between the two, on another signal, as a host's middle
    // channel would.
    const auto signal = DspTest::randomSignal (2500, 36);
    const auto other = DspTest::randomSignal (2500, 37);
    const ChangingKernels kernels;
    const std::vector<int> lengths = {32, 32, 100, 7, 256, 64, 64, 480};

    ConvolutionAlgorithm convolution;
    convolution.prepare (480, 3);
    std::vector<double> first (signal.size()), middle (signal.size()), last (signal.size());
    std::size_t position = 0;

    for (std::size_t block = 0; position < signal.size(); ++block)
    {
        const auto n =
            int (std::min (std::size_t (lengths[block % lengths.size()]), signal.size() - position));
        const auto& kernel = kernels (block);
        convolution.process (signal.data() + position, n, 0, kernel.data(), first.data() + position);
        convolution.process (other.data() + position, n, 1, kernels (block + 3).data(),
                             middle.data() + position);
        convolution.process (signal.data() + position, n, 2, kernel.data(), last.data() + position);
        position += std::size_t (n);
    }

    EXPECT_EQ (std::memcmp (first.data(), last.data(), sizeof (double) * first.size()), 0);
}

TEST (ConvolutionAlgorithm, WithoutThePartitionedCallEveryBlockStillGetsTheRunningFirSum)
{
    // What the convolution does when the partitioned path's memory cannot be
    // had at prepare.
    const auto signal = DspTest::randomSignal (2000, 38);
    const ChangingKernels kernels;

    // The switch is static and affects later prepare calls. It is turned back on before the
    // assertion so that an early return on failure cannot leave it off for other tests.
    ConvolutionAlgorithm::allowPartitionedPath (false);
    ConvolutionAlgorithm convolution;
    convolution.prepare (512, 1);
    ConvolutionAlgorithm::allowPartitionedPath (true);
    ASSERT_FALSE (convolution.hasPartitionedPath());

    ConvolutionAlgorithm allowedAgain;
    allowedAgain.prepare (512, 1);
    // Shows that turning the switch back on restores the partitioned path for convolutions
    // prepared afterwards.
    EXPECT_TRUE (allowedAgain.hasPartitionedPath());

    std::vector<std::size_t> blockOfSample;
    // Lengths 32, 64, 100 and 7 with a new kernel each block exercise the non-partitioned path
    // alone.
    const auto output = filterWithKernels (convolution, signal, {32, 64, 100, 7}, kernels, blockOfSample);
    const auto expected = runningFirReference (signal, kernels, blockOfSample);
    EXPECT_LT (DspTest::maxAbsDifference (output.data(), expected.data(), signal.size()), 1e-14);
}
} // namespace
