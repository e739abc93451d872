#pragma once

// The one place where the engine meets Intel IPP: aligned memory, the FFTs of
// the kernel design and the vector exponential. Builds that have the real
// library define BREVOLTA_HAVE_IPP and get <ipps.h>; all others get our own
// stand-in with the same names. The convolutions are the engine's own and need
// no more of the library than its aligned memory.

#if BREVOLTA_HAVE_IPP
#include <ipps.h>
#else
#include "IppStandIn.h"
#endif

namespace brevolta
{

/** Releases memory from ippsMalloc_8u; for std::unique_ptr. */
struct IppFree
{
    void operator() (void* pointer) const noexcept { ippsFree (pointer); }
};

} // namespace brevolta
