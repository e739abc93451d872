#pragma once

#include <cstddef>
#include <cstdint>

namespace brevolta
{

/** Counts heap allocations made on the calling thread while an instance lives.

    A program that links this replaces the global allocation functions with
    ones that count only on a thread that has armed them; everywhere else they
    behave as the standard ones do.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations on this thread since the counter was made. */
    std::int64_t getCount() const noexcept;

private:
    std::int64_t startCount;
};

/** Makes every heap allocation larger than a given size fail on the calling
    thread while an instance lives, as when memory runs out: operator new throws
    std::bad_alloc, the nothrow forms return nullptr. */
class ScopedAllocationLimit
{
public:
    explicit ScopedAllocationLimit (std::size_t largestAllowedBytes) noexcept;
    ~ScopedAllocationLimit();

    ScopedAllocationLimit (const ScopedAllocationLimit&) = delete;
    ScopedAllocationLimit& operator= (const ScopedAllocationLimit&) = delete;

private:
    std::size_t previousLimit;
};

} // namespace brevolta
