/*
 * Allocates 64-byte aligned memory through aligned_alloc; ippsFree releases it with free.
 */
#include "IppStandIn.h"

#include "BufferAlignment.h"

#include <cstdlib>

Ipp8u* ippsMalloc_8u (int length)
{
    // Zero or negative lengths return null.
    if (length < 1)
        return nullptr;

    // aligned_alloc wants a multiple of the alignment.
    const auto bytes = brevolta::roundUp (static_cast<std::size_t> (length));
    return static_cast<Ipp8u*> (std::aligned_alloc (64, bytes));
}

void ippsFree (void* pointer)
{
    std::free (pointer);
}
