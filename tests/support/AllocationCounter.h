#pragma once

#include <cstdint>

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
