#pragma once

#include "BufferArena.h"

#include <cstdint>
#include <cstring>

namespace brevolta
{

/** The spectra of the last few kernels a convolution applied, found by the
    kernel's content and a key (the transform size or the partition length
    they were made for), so that a kernel that comes back from block to block
    (every kernel at rest, kernel A of a gliding block) is transformed once.
    The least recently used entry makes room for a new one.

    Its memory lies in the owner's BufferArena; lookups allocate nothing.
*/
class KernelSpectrumCache
{
public:
    static constexpr int numEntries = 4;

    /** Takes the room of every entry: a copy of the kernel and a spectrum of
        spectrumDoubles. */
    void layOut (BufferArena& arena, int newKernelLength, std::size_t spectrumDoubles) noexcept
    {
        kernelLength = newKernelLength;

        for (auto& entry : entries)
        {
            entry.kernel = arena.take<double> (std::size_t (kernelLength));
            entry.spectrum = arena.take<double> (spectrumDoubles);
        }
    }

    /** Forgets every kernel. */
    void clear() noexcept
    {
        clock = 0;

        for (auto& entry : entries)
        {
            entry.key = 0;
            entry.lastUse = 0;
        }
    }

    /** The spectrum kept for kernel under key (non-zero); on a miss,
        makeSpectrum (double* spectrum) writes it into the entry that makes
        room. The pointer stays valid until numEntries - 1 further lookups. */
    template <typename MakeSpectrum>
    const double* find (const double* kernel, int key, MakeSpectrum&& makeSpectrum) noexcept
    {
        const auto kernelBytes = sizeof (double) * std::size_t (kernelLength);
        const auto now = ++clock;

        for (auto& entry : entries)
        {
            if (entry.key == key && std::memcmp (entry.kernel, kernel, kernelBytes) == 0)
            {
                entry.lastUse = now;
                return entry.spectrum;
            }
        }

        Entry* victim = &entries[0];

        for (auto& entry : entries)
            if (entry.lastUse < victim->lastUse)
                victim = &entry;

        std::memcpy (victim->kernel, kernel, kernelBytes);
        makeSpectrum (victim->spectrum);
        victim->key = key;
        victim->lastUse = now;
        return victim->spectrum;
    }

private:
    struct Entry
    {
        int key = 0; // 0: empty
        std::uint64_t lastUse = 0;
        double* kernel = nullptr;
        double* spectrum = nullptr;
    };

    Entry entries[numEntries];
    std::uint64_t clock = 0;
    int kernelLength = 0;
};

} // namespace brevolta
