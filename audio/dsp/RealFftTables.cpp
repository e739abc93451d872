/*
 * Reserves and fills per-size real-FFT tables: layOut takes each size's plan, plan tables and
 * rotation array from the arena, then build, once memory exists, constructs each plan in place and
 * computes its rotations.
 */
#include "RealFftTables.h"

#include <cmath>
#include <new>

namespace brevolta
{

void RealFftTables::layOut (BufferArena& arena, int newSmallestSize, int newNumSizes) noexcept
{
    smallestSize = newSmallestSize;
    numSizes = newNumSizes;

    for (int i = 0; i < numSizes; ++i)
    {
        const int half = getSize (i) / 2;
        sizes[i].plan = arena.take<FftPlan> (1);
        sizes[i].planTables = arena.take<unsigned char> (FftPlan::tableBytes (half));
        // Holds half + 1 cosines followed by half + 1 sines.
        sizes[i].rotation = arena.take<double> (2 * std::size_t (half + 1));
    }
}

void RealFftTables::build() noexcept
{
    constexpr double pi = 3.14159265358979323846;

    for (int i = 0; i < numSizes; ++i)
    {
        const int m = getSize (i);
        const int half = m / 2;
        auto& size = sizes[i];
        // Placement new constructs the plan in the room layOut reserved.
        new (size.plan) FftPlan();
        size.plan->init (half, size.planTables);

        for (int k = 0; k <= half; ++k)
        {
            // For m = 32, k = 8: angle pi/2, cos 0, sin 1.
            const double angle = 2.0 * pi * double (k) / double (m);
            size.rotation[k] = std::cos (angle);
            size.rotation[half + 1 + k] = std::sin (angle);
        }
    }
}

} // namespace brevolta
