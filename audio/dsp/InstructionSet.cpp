#include "InstructionSet.h"

#include <atomic>

namespace brevolta
{

namespace
{
// 0 until detected, then 1 (AVX2) or 2 (baseline only). Detecting twice on two
// threads is harmless: both find the same answer.
std::atomic<int> detectedAvx2{0};
std::atomic<bool> baselineForced{false};

int detectAvx2() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 ? 1 : 2;
#else
    return 2;
#endif
}
} // namespace

bool processorHasAvx2() noexcept
{
    int state = detectedAvx2.load (std::memory_order_relaxed);

    if (state == 0)
    {
        state = detectAvx2();
        detectedAvx2.store (state, std::memory_order_relaxed);
    }

    return state == 1;
}

bool useAvx2() noexcept
{
    return processorHasAvx2() && !baselineForced.load (std::memory_order_relaxed);
}

void forceBaselineInstructionSet (bool force) noexcept
{
    baselineForced.store (force, std::memory_order_relaxed);
}

} // namespace brevolta
