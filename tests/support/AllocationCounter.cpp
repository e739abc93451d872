// Replaces the global allocation functions of the program that links it, so
// that tests can count allocations on one thread (the thread that processes
// audio in a test). Unarmed, they are plain malloc and free.

#include "AllocationCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
// Number of live ScopedAllocationCounter objects on this thread; counting runs while it is above
// zero, so nested counters each see every allocation made during their lifetime.
thread_local int armedDepth = 0;
// A running total that is never reset: each counter reports the difference from the snapshot taken
// when it was made.
thread_local std::int64_t allocationsOnThisThread = 0;
// SIZE_MAX means no limit, since no size_t exceeds it.
thread_local std::size_t largestAllowedBytes = SIZE_MAX;

void* allocate (std::size_t size)
{
    // Counting happens before the limit check, so an allocation refused by the limit still counts.
    if (armedDepth > 0)
        ++allocationsOnThisThread;

    if (size > largestAllowedBytes)
        return nullptr;

    // malloc(0) may return nullptr, which orThrow would turn into bad_alloc; asking for one byte
    // keeps zero-size new from failing.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armedDepth > 0)
        ++allocationsOnThisThread;

    if (size > largestAllowedBytes)
        return nullptr;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment, so it rounds up: size 10
    // with alignment 64 gives (10 + 63) / 64 * 64 = 64; size 0 is treated as 1 and also gives 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    return std::aligned_alloc (align, rounded);
}

// Used only by the throwing forms; the nothrow forms return allocate's nullptr as it is.
void* orThrow (void* memory)
{
    if (memory == nullptr)
        throw std::bad_alloc();

    return memory;
}
} // namespace

namespace brevolta
{

// The snapshot is taken before the depth rises, so getCount starts at zero for this counter.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocationsOnThisThread)
{
    ++armedDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --armedDepth;
}

std::int64_t ScopedAllocationCounter::getCount() const noexcept
{
    return allocationsOnThisThread - startCount;
}

ScopedAllocationLimit::ScopedAllocationLimit (std::size_t largestAllowed) noexcept
    : previousLimit (largestAllowedBytes)
{
    // The previous limit is saved and restored by the destructor, so nested limits unwind in
    // reverse order whether the inner one is tighter or looser.
    largestAllowedBytes = largestAllowed;
}

ScopedAllocationLimit::~ScopedAllocationLimit()
{
    largestAllowedBytes = previousLimit;
}

} // namespace brevolta

// Every form of new below goes through allocate or allocateAligned, so each one is counted and
// limited alike.
void* operator new (std::size_t size)
{
    return orThrow (allocate (size));
}
void* operator new[] (std::size_t size)
{
    return orThrow (allocate (size));
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return orThrow (allocateAligned (size, a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return orThrow (allocateAligned (size, a));
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}

// Every form of delete calls free, as every block comes from malloc or aligned_alloc, both of
// which free releases.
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
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
