// Counts allocations while the engine processes, with the counting replacement
// of the global allocation functions that this program links.

#include "AllocationCounter.h"
#include "DspTestHelpers.h"
#include "EqManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brevolta;

namespace
{

TEST (EngineAllocation, ProcessAllocatesNothingAfterPrepare)
{
    DspTest::FixedAir delegate (10.0);
    EqManager engine (&delegate);
    engine.setSampleRate (44100);
    engine.prepare (1024, 2);

    std::vector<std::vector<double>> channels (2, DspTest::randomSignal (2048, 5));
    const int lengths[] = {1024, 1, 700, 2048, 0, 64}; // 2048: longer than prepared

    const ScopedAllocationCounter allocations;

    for (int block = 0; block < 30; ++block)
    {
        const int n = lengths[block % 6];
        engine.setDistance (block < 15 ? 120.0 : 3.0, false);
        engine.setGain (0.5, false);
        engine.setTemperature (14.0, false);
        engine.setHumidity (74.0, false);

        for (int c = 0; c < 2; ++c)
            engine.process (channels[std::size_t (c)].data(), n, c);

        engine.advanceSmoothers (n);
    }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_GT (engine.getKernelDesignCount(), 10u);
}

TEST (EngineAllocation, NoBlockLengthAllocatesAfterPrepare)
{
    // Every length from 0 to 600 and a few longer than prepared, so that every
    // path, partition length and delay-line rebuild runs, while values glide.
    DspTest::FixedAir delegate (10.0);
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    engine.prepare (512, 2);

    std::vector<std::vector<double>> channels (2, DspTest::randomSignal (1300, 6));
    std::vector<int> lengths;

    for (int n = 0; n <= 600; ++n)
        lengths.insert (lengths.end(), {n, n});

    lengths.insert (lengths.end(), {1300, 1024, 513});

    const ScopedAllocationCounter allocations;

    for (std::size_t block = 0; block < lengths.size(); ++block)
    {
        const int n = lengths[block];
        engine.setDistance (block % 40 < 20 ? 120.0 : 3.0, false);

        for (int c = 0; c < 2; ++c)
            engine.process (channels[std::size_t (c)].data(), n, c);

        engine.advanceSmoothers (n);
    }

    EXPECT_EQ (allocations.getCount(), 0);
}

TEST (EngineAllocation, KernelDesignsAllocateNothing)
{
    DspTest::FixedAir delegate (10.0);
    EqManager engine (&delegate);
    engine.setSampleRate (48000);
    std::vector<double> kernel (512);

    const ScopedAllocationCounter allocations;

    // New air and other rates rebuild the per-bin table in place.
    for (int i = 0; i < 20; ++i)
    {
        engine.designNormalisedKernel (1.0 + i, 14.0 + (i % 3), 74.0, kernel.data());
        engine.designKernel (20.0, 50.0, 3.0 * i, i % 2 == 0 ? 44100 : 96000, kernel.data());
    }

    EXPECT_EQ (allocations.getCount(), 0);
}

TEST (EngineAllocation, TheCounterSeesAllocations)
{
    const ScopedAllocationCounter allocations;
    auto* p = new std::vector<double> (10);
    const auto count = allocations.getCount();
    delete p;
    EXPECT_GE (count, 1);
}
} // namespace
