#pragma once

namespace ippstandin
{

/** Whether the stand-in runs the AVX2 builds of its inner loops: the processor
    offers AVX2 and the baseline has not been forced. Both builds run the same
    operations in the same order, so the choice never changes a result. Takes
    no lock, also on its first call. */
bool useAvx2() noexcept;

/** Whether the processor offers AVX2 at all. */
bool processorHasAvx2() noexcept;

/** With true, every later call takes the baseline path until this is called
    with false. Lets a test run both paths in one program and compare them. */
void forceBaselineInstructionSet (bool force) noexcept;

} // namespace ippstandin
