// The engine's inner loops (and the IPP stand-in's, which share its core) run in a baseline build or, where the processor
// offers it, an AVX2 build. Here both run on the same inputs in one program and
// must agree bit for bit, tails and all.

#include "ConvolutionAlgorithm.h"
#include "DspTestHelpers.h"
#include "EqManager.h"
#include "Fft.h"
#include "InstructionSet.h"
#include "IppLayer.h"
#include "ValidConvolution.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace brevolta;

namespace
{
// Fixture that runs one computation on each instruction-set path. Every test is skipped on
// processors without AVX2, since only one path would exist there.
class BothInstructionSets : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!processorHasAvx2())
            GTEST_SKIP() << "this processor has no AVX2: there is only the baseline path";
    }

    // Clears the forced baseline after each test, so later tests in the same program see the
    // default selection.
    void TearDown() override { forceBaselineInstructionSet (false); }

    /** Calls run on the AVX2 path, then on the baseline path, and compares the
        outputs bit for bit. run makes everything it uses itself, so that
        nothing one path computed (a cached kernel spectrum) serves the other. */
    static void expectIdentical (const std::function<std::vector<double>()>& run)
    {
        forceBaselineInstructionSet (false);
        // Confirms that lifting the force really selects AVX2; without this check the baseline
        // could run twice and the comparison would pass trivially.
        ASSERT_TRUE (useAvx2());
        const auto wide = run();

        forceBaselineInstructionSet (true);
        ASSERT_FALSE (useAvx2());
        const auto baseline = run();

        ASSERT_EQ (wide.size(), baseline.size());
        // An empty result would make memcmp compare zero bytes and pass without testing anything.
        ASSERT_FALSE (wide.empty());
        // memcmp compares raw bits, so -0.0 and 0.0 differ, and NaNs must match bit for bit,
        // neither of which EXPECT_EQ on doubles would catch.
        EXPECT_EQ (std::memcmp (wide.data(), baseline.data(), sizeof (double) * wide.size()), 0);
    }
};

TEST_F (BothInstructionSets, ValidConvolutionGivesIdenticalOutputsForEveryAlgorithmAndTail)
{
    // Direct form in groups of 32, 8 and single outputs, and overlap-save with
    // each transform size, with short last segments.
    for (int numOutputs : {1, 7, 8, 9, 39, 40, 41, 106, 107, 300, 513, 1026, 1027, 1537, 2052, 3075, 5001})
    {
        SCOPED_TRACE (numOutputs);
        // A source of numOutputs + 511 samples against a 512-tap kernel has exactly numOutputs
        // valid positions: for example, 1 + 511 - 512 + 1 = 1.
        const int srcLen = numOutputs + 511;
        const auto src = DspTest::randomSignal (std::size_t (srcLen), std::uint32_t (numOutputs));
        const auto kernelA = DspTest::randomKernel (1);
        const auto kernelB = DspTest::randomKernel (2);

        expectIdentical (
            [&]
            {
                // Constructed inside run, so neither path reuses a prepared plan or kernel
                // spectrum from the other.
                ValidConvolution convolution;
                EXPECT_TRUE (convolution.prepare (srcLen, 512));

                // Both kernels' outputs share one vector, the second starting at numOutputs, so a
                // single memcmp covers both.
                std::vector<double> out (2 * std::size_t (numOutputs));
                const double* kernels[] = {kernelA.data(), kernelB.data()};
                double* outputs[] = {out.data(), out.data() + numOutputs};
                EXPECT_TRUE (convolution.process (src.data(), srcLen, kernels, 2, 512, outputs));
                return out;
            });
    }
}

TEST_F (BothInstructionSets, PartitionedConvolutionGivesIdenticalOutputsAtEveryPartitionLength)
{
    // Every transform size of the partitioned path, rebuilt delay lines
    // (lengths that change) and kernel spectra made afresh (kernels that
    // change), through the engine's convolution.
    const int lengths[] = {16, 16, 17, 31, 32, 32, 33, 64, 64, 100, 128, 128, 129, 200, 256, 256, 48, 48};
    std::vector<std::vector<double>> kernels;

    for (std::uint32_t seed = 10; seed < 15; ++seed)
        kernels.push_back (DspTest::randomKernel (seed));

    expectIdentical (
        [&]
        {
            ConvolutionAlgorithm convolution;
            // 256 matches the longest block in lengths.
            convolution.prepare (256, 2);
            std::vector<double> all;
            std::uint32_t seed = 100;

            // The 36 blocks walk the 18 lengths twice. block % 2 alternates the third argument,
            // and the kernel pair rotates so that block k pairs kernels k mod 5 and k+1 mod 5.
            for (int block = 0; block < 36; ++block)
            {
                const int n = lengths[block % 18];
                const auto signal = DspTest::randomSignal (std::size_t (n), seed++);
                std::vector<double> a (static_cast<std::size_t> (n)), b (static_cast<std::size_t> (n));
                const double* both[] = {kernels[std::size_t (block) % 5].data(),
                                        kernels[std::size_t (block + 1) % 5].data()};
                double* outputs[] = {a.data(), b.data()};
                convolution.processAll (signal.data(), n, block % 2, both, 2, outputs);
                // Both outputs of every block are appended in order, so the comparison covers the
                // whole sequence, not just the last block.
                all.insert (all.end(), a.begin(), a.end());
                all.insert (all.end(), b.begin(), b.end());
            }

            return all;
        });
}

TEST_F (BothInstructionSets, TheTransformGivesIdenticalSpectraAtEverySize)
{
    // Sizes run 1, 2, 4 up to 4096; values holds 2n doubles, so each size gets n complex inputs.
    for (int n = 1; n <= 4096; n *= 2)
    {
        SCOPED_TRACE (n);
        const auto values = DspTest::randomSignal (2 * std::size_t (n), std::uint32_t (n));

        expectIdentical (
            [&]
            {
                Fft fft;
                fft.prepare (n);
                const auto size = std::size_t (n);
                std::vector<std::complex<double>> in (size), inverse (size), forward (size);

                for (std::size_t i = 0; i < size; ++i)
                    in[i] = {values[2 * i], values[2 * i + 1]};

                // Both directions use the same input. Their bins are then flattened into real,
                // imaginary pairs, inverse first, so one memcmp checks both.
                EXPECT_TRUE (fft.inverse (in.data(), inverse.data()));
                EXPECT_TRUE (fft.forward (in.data(), forward.data()));

                std::vector<double> out;

                for (const auto& bins : {inverse, forward})
                    for (const auto& bin : bins)
                        out.insert (out.end(), {bin.real(), bin.imag()});

                return out;
            });
    }
}

TEST_F (BothInstructionSets, TheEngineGivesIdenticalOutputWhileGliding)
{

    // Block lengths that take the direct form and each transform size; 5000 is
    // longer than prepared and goes in pieces.
    const int lengths[] = {64, 1, 100, 4096, 333, 2048, 37, 5000, 512};

    expectIdentical (
        [&]
        {
            DspTest::FixedAir air;
            EqManager engine (&air);
            engine.setSampleRate (48000);
            // 4096 is the longest length prepared for, which is why 5000 goes in pieces.
            engine.prepare (4096, 2);
            std::vector<double> all;
            std::uint32_t seed = 0;

            for (int block = 0; block < 18; ++block)
            {
                const int n = lengths[block % 9];
                // Distance jumps from 150 to 2 at block 9 and gain follows a three-block cycle, so
                // the smoothers are moving while blocks are processed.
                engine.setDistance (block < 9 ? 150.0 : 2.0, false);
                engine.setGain (block % 3 == 0 ? 0.5 : 1.5, false);

                for (int channel = 0; channel < 2; ++channel)
                {
                    auto signal = DspTest::randomSignal (std::size_t (n), seed++);
                    // The signal vector is appended after process, so the comparison covers what
                    // process left in it.
                    engine.process (signal, channel);
                    all.insert (all.end(), signal.begin(), signal.end());
                }

                // The smoothers advance once per block, by the block length, only after both
                // channels have been processed.
                engine.advanceSmoothers (n);
            }

            return all;
        });
}

TEST_F (BothInstructionSets, ExpGivesIdenticalResultsForEveryLengthAndRange)
{
    // Lengths with every tail; values over the whole range and past both ends.
    auto values = DspTest::randomSignal (4099, 11, 760.0);
    // The specials go at the end because each length takes the last length values. Every run
    // therefore includes some of them; for example, length 1 is just the NaN.
    values.insert (values.end(), {0.0, -0.0, 1e-300, -708.4, 709.79, __builtin_inf(), -__builtin_inf(),
                                  __builtin_nan ("")});

    // The small lengths and 257 leave different remainders for a vector loop; the last length
    // covers all 4107 values.
    for (int length : {1, 2, 3, 4, 5, 7, 9, 257, int (values.size())})
    {
        SCOPED_TRACE (length);

        expectIdentical (
            [&]
            {
                std::vector<double> out (static_cast<std::size_t> (length));
                EXPECT_EQ (
                    ippsExp_64f (values.data() + values.size() - std::size_t (length), out.data(), length),
                    ippStsNoErr);
                return out;
            });
    }
}

TEST_F (BothInstructionSets, TheRealTransformGivesIdenticalSpectraAtEverySize)
{
    for (int order = 0; order <= 12; ++order)
    {
        SCOPED_TRACE (order);
        const auto n = std::size_t (1) << order;
        // n + 2 values: the first n are the forward input, and all n + 2 also serve as a CCS
        // spectrum for the inverse.
        const auto values = DspTest::randomSignal (n + 2, std::uint32_t (order));

        expectIdentical (
            [&]
            {
                int specBytes = 0, initBytes = 0, workBytes = 0;
                ippsFFTGetSize_R_64f (order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specBytes, &initBytes,
                                      &workBytes);
                std::unique_ptr<Ipp8u, IppFree> specMemory (ippsMalloc_8u (specBytes));
                std::unique_ptr<Ipp8u, IppFree> work (ippsMalloc_8u (workBytes));
                IppsFFTSpec_R_64f* spec = nullptr;
                ippsFFTInit_R_64f (&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, specMemory.get(),
                                   nullptr);

                // Holds the n + 2 CCS values of the forward result, followed by the n samples of
                // the inverse.
                std::vector<double> out (n + 2 + n);
                EXPECT_EQ (ippsFFTFwd_RToCCS_64f (values.data(), out.data(), spec, work.get()), ippStsNoErr);
                EXPECT_EQ (ippsFFTInv_CCSToR_64f (values.data(), out.data() + n + 2, spec, work.get()),
                           ippStsNoErr);
                return out;
            });
    }
}

TEST_F (BothInstructionSets, KernelDesignsAreIdentical)
{

    expectIdentical (
        [&]
        {
            DspTest::FixedAir air;
            EqManager engine (&air);
            engine.setSampleRate (48000);
            std::vector<double> all, kernel (512);

            // designNormalisedKernel uses the engine's 48 kHz at 14 °C and 74 %, while
            // designKernel is given 20 °C, 50 % and 96 kHz explicitly, so both design routes are
            // compared at each distance.
            for (double d : {0.0, 0.3, 27.4320000001, 152.4, 2000.0, 1e6})
            {
                engine.designNormalisedKernel (d, 14.0, 74.0, kernel.data());
                all.insert (all.end(), kernel.begin(), kernel.end());
                engine.designKernel (20.0, 50.0, d, 96000, kernel.data());
                all.insert (all.end(), kernel.begin(), kernel.end());
            }

            return all;
        });
}
} // namespace
