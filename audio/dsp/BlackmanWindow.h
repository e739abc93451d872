#pragma once

#include <cstdint>

namespace brevolta
{

/** The 512-point Blackman window of the kernel design, scaled to sum to 512.
    Its cosines use the denominator 511, so it is symmetric about 255.5 while the
    kernels are centred on tap 256. w holds at least 512 doubles. */
void fillBlackmanWindow (double* w) noexcept;

/** cos (k i pi / 511), with k i formed as an unsigned 64-bit product. */
double blackmanCosineTerm (std::uint64_t k, std::uint64_t i) noexcept;

} // namespace brevolta
