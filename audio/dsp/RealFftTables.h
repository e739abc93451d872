#pragma once

#include "BufferArena.h"
#include "FftPlan.h"

namespace brevolta
{

/** A real FFT of M points run through a complex FFT of M/2 points: the even
    samples go in the real parts, the odd ones in the imaginary parts (see
    RealFftSteps.h). */
struct RealFft
{
    const FftPlan* plan;
    const double* rotation; // cos at [k], sin at [half + 1 + k]
    double* re;
    double* im;
    int half;
};

/** The tables of a convolution's real transforms, one set per size M (powers
    of two from a smallest size on): the complex plan of M/2 points and the
    rotation cos, sin (2 pi k / M) for k = 0 .. M/2 that separates and joins the
    real spectrum. Laid out in the owner's BufferArena. */
class RealFftTables
{
public:
    static constexpr int maxSizes = 6;

    /** Takes the room of numSizes sizes from smallestSize up (numSizes at most maxSizes). */
    void layOut (BufferArena& arena, int smallestSize, int numSizes) noexcept;

    /** Builds the tables, once the arena hands out memory. */
    void build() noexcept;

    int getNumSizes() const noexcept { return numSizes; }
    int getSize (int index) const noexcept { return smallestSize << index; }

    /** The transform of size index i, working in re and im (M/2 doubles each). */
    RealFft get (int index, double* re, double* im) const noexcept
    {
        return {sizes[index].plan, sizes[index].rotation, re, im, getSize (index) / 2};
    }

private:
    struct Size
    {
        FftPlan* plan = nullptr;
        void* planTables = nullptr;
        double* rotation = nullptr;
    };

    Size sizes[maxSizes];
    int smallestSize = 0;
    int numSizes = 0;
};

} // namespace brevolta
