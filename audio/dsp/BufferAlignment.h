#pragma once

#include <cstddef>
#include <cstdint>

// The stand-in lays its specs, tables and work arrays out in memory that the
// caller owns, each piece on a 64-byte boundary.

namespace brevolta
{

/** bytes rounded up to a whole number of 64-byte lines. */
inline std::size_t roundUp (std::size_t bytes) noexcept
{
    return (bytes + 63) & ~std::size_t (63);
}

/** The first 64-byte boundary at or after pointer. */
inline unsigned char* alignUp (unsigned char* pointer) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (pointer);
    return pointer + ((64 - (address & 63)) & 63);
}

} // namespace brevolta
