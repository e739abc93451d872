#pragma once

#include "BufferAlignment.h"
#include "IppLayer.h"

#include <cstddef>
#include <memory>

namespace brevolta
{

/** One block of aligned memory (from ippsMalloc_8u) cut into the pieces that
    one of the engine's convolutions works in: transform tables, work arrays,
    delay lines, cached spectra. Each piece starts on a 64-byte boundary.

    The owner writes its layout once, as a function that takes every piece in
    turn, and allocateFor runs it twice: first every take measures and gives
    null; after the allocation the same takes in the same order hand out the
    pieces.

    Not copyable; the memory goes with the arena.
*/
class BufferArena
{
public:
    BufferArena() = default;
    BufferArena (const BufferArena&) = delete;
    BufferArena& operator= (const BufferArena&) = delete;

    /** Room for count values of T: null while measuring. */
    template <typename T>
    T* take (std::size_t count) noexcept
    {
        T* piece = memory != nullptr ? reinterpret_cast<T*> (memory.get() + used) : nullptr;
        used += roundUp (sizeof (T) * count);
        return piece;
    }

    /** Frees what the arena held, then runs layOut (arena) to measure, allocates
        and runs it again to hand out the pieces. False, holding nothing, when
        memory is short or the total is too large for IPP's int sizes. */
    template <typename LayOut>
    bool allocateFor (LayOut&& layOut) noexcept
    {
        release();
        layOut (*this);

        if (used == 0 || used > std::size_t (0x7fffffff))
        {
            release();
            return false;
        }

        memory.reset (ippsMalloc_8u (int (used)));
        used = 0;

        if (memory == nullptr)
            return false;

        layOut (*this);
        return true;
    }

    /** Frees the memory; the next take measures again. */
    void release() noexcept
    {
        memory.reset();
        used = 0;
    }

    bool isAllocated() const noexcept { return memory != nullptr; }

private:
    std::unique_ptr<unsigned char, IppFree> memory;
    std::size_t used = 0;
};

} // namespace brevolta
