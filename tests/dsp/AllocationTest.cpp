// Replaces the global allocation functions of this test program to count
// allocations while the engine processes.

#include "DspTestHelpers.h"
#include "EqManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Counts only while `counting` is set, so setup and gtest's own allocations before that are
// ignored.
void* countedAllocate (std::size_t size)
{
    if (counting.load())
        ++allocations;

    // A zero-byte request is raised to one byte, because malloc(0) may return null, which would
    // otherwise be mistaken for failure and throw.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocate (size);
}

void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}

// Every delete form, sized ones included, is replaced so that memory from malloc is always
// released with free.
void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace
{
class AtRestDelegate : public EqManagerDelegate
{
public:
    double getDistance() const override { return 10.0; }
    double getTemperature() const override { return 14.0; }
    double getHumidity() const override { return 74.0; }
    double getAmount() const override { return 1.0; }
};

TEST (EngineAllocation, ProcessAllocatesNothingAfterPrepare)
{
    AtRestDelegate delegate;
    EqManager engine (&delegate);
    engine.setSampleRate (44100);
    engine.prepare (1024, 2);

    std::vector<std::vector<double>> channels (2, dsptest::randomSignal (2048, 5));
    // The list includes a zero-length block and one longer than the 1024 prepared, to check that
    // neither case allocates.
    const int lengths[] = {1024, 1, 700, 2048, 0, 64}; // 2048: longer than prepared

    // Reset first, then switch counting on, so that memory taken by construction and prepare is
    // not counted.
    allocations = 0;
    counting = true;

    for (int block = 0; block < 30; ++block)
    {
        const int n = lengths[block % 6];
        // Distance jumps from 120 to 3 at block 15, forcing a new kernel inside the counted run.
        engine.setDistance (block < 15 ? 120.0 : 3.0, false);
        engine.setGain (0.5, false);
        engine.setTemperature (14.0, false);
        engine.setHumidity (74.0, false);

        for (int c = 0; c < 2; ++c)
            engine.process (channels[std::size_t (c)].data(), n, c);

        engine.advanceSmoothers (n);
    }

    // Counting stops before the checks, because gtest's reporting may allocate.
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    // Requires more than ten kernel designs, so a zero count cannot come from the engine skipping
    // redesign.
    EXPECT_GT (engine.getKernelDesignCount(), 10u);
}

TEST (EngineAllocation, TheCounterSeesAllocations)
{
    allocations = 0;
    counting = true;
    // Allocating the vector object itself goes through the replaced operator new, so at least one
    // allocation must be seen.
    auto* p = new std::vector<double> (10);
    counting = false;
    delete p;
    EXPECT_GE (allocations.load(), 1);
}
} // namespace
