#pragma once

#include <type_traits>

namespace brevolta
{

/** Whether the engine runs the AVX2 builds of its inner loops: the processor
    offers AVX2 and the baseline has not been forced. Both builds run the same
    operations in the same order, so the choice never changes a result. Takes
    no lock, also on its first call. */
bool useAvx2() noexcept;

/** Whether the processor offers AVX2 at all. */
bool processorHasAvx2() noexcept;

/** With true, every later call takes the baseline path until this is called
    with false. Lets a test run both paths in one program and compare them. */
void forceBaselineInstructionSet (bool force) noexcept;

using Avx2Build = std::true_type;
using BaselineBuild = std::false_type;

template <typename Step>
__attribute__ ((noinline)) void runBaselineBuild (Step& step) noexcept
{
    step (BaselineBuild{});
}

#if defined(__x86_64__) && defined(__GNUC__)
template <typename Step>
__attribute__ ((noinline, target ("avx2"))) void runAvx2Build (Step& step) noexcept
{
    step (Avx2Build{});
}
#endif

/** Runs step (wide), compiled for AVX2 with wide an Avx2Build where useAvx2()
    says so, else compiled for the baseline with a BaselineBuild. step must be
    a lambda marked always_inline, so that its body (and what it inlines) is
    compiled into each build: the one place where the engine chooses between
    its two builds of a loop. */
template <typename Step>
inline void dispatchInstructionSet (Step&& step) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (useAvx2())
    {
        runAvx2Build (step);
        return;
    }
#endif
    runBaselineBuild (step);
}

} // namespace brevolta

/** For the lambdas given to dispatchInstructionSet. */
#define BREVOLTA_INLINE_STEP __attribute__ ((always_inline))
