#include "IppStandIn.h"

#include "InstructionSet.h"

#include <cstdint>
#include <cstring>

// exp of a double array, vectorised four values at a time. Each value is
// reduced to x = k ln2 + r with |r| <= ln2 / 2, exp(r) comes from a polynomial
// and the result is scaled by 2^k. The polynomial's coefficients interpolate
// (exp(r) - 1 - r) / r^2 at Chebyshev nodes, which keeps its own error below
// 0.15 ulp; with the rounding of the reduction and of the evaluation the result
// stays within about 1 ulp of exp.
//
// Results that would be subnormal come out as exactly 0: a subnormal would
// slow down every later operation that touches it (on processors that do not
// flush them) and is far below the rounding of anything it could be added to.

namespace
{
#define BREVOLTA_EXP_INLINE __attribute__ ((always_inline)) inline

typedef double Double4 __attribute__ ((vector_size (32), aligned (8)));
typedef std::uint64_t Bits4 __attribute__ ((vector_size (32), aligned (8)));
typedef std::int64_t Mask4 __attribute__ ((vector_size (32), aligned (8)));

constexpr double log2OfE = 0x1.71547652b82fep0;

// ln 2 in two parts: the high part has enough trailing zero bits that k times
// it is exact for every k the clamped arguments give.
constexpr double ln2High = 0x1.62e42feep-1;
constexpr double ln2Low = 0x1.a39ef35793c76p-33;

// Adding it rounds a double of magnitude below 2^51 to an integer, which then
// sits in the low bits of the sum's representation.
constexpr double roundingShifter = 0x1.8p52;

// log (DBL_MAX): above it the result is infinite. log (DBL_MIN): below it the
// result is not a normal double and becomes 0.
constexpr double overflowThreshold = 0x1.62e42fefa39efp9;
constexpr double underflowThreshold = -0x1.6232bdd7abcd2p9;
constexpr double infinity = __builtin_inf();

constexpr double q0 = 0x1.0000000000001p-1;
constexpr double q1 = 0x1.5555555555556p-3;
constexpr double q2 = 0x1.5555555553d68p-5;
constexpr double q3 = 0x1.11111111109b5p-7;
constexpr double q4 = 0x1.6c16c17889ef1p-10;
constexpr double q5 = 0x1.a01a01a7c2efep-13;
constexpr double q6 = 0x1.a019b9149a41cp-16;
constexpr double q7 = 0x1.71de0db2f6b19p-19;
constexpr double q8 = 0x1.28917c89a43a7p-22;
constexpr double q9 = 0x1.af389ecfc4b9cp-26;

template <typename V> BREVOLTA_EXP_INLINE V splat (double value) noexcept
{
    return V{} + value;
}

// The same steps for a vector of four and, for the tail, a single double: the
// operations, and so the results, are the same either way.
BREVOLTA_EXP_INLINE Double4 asDouble (Bits4 bits) noexcept
{
    Double4 value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

BREVOLTA_EXP_INLINE Bits4 asBits (Double4 value) noexcept
{
    Bits4 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

BREVOLTA_EXP_INLINE Double4 exp4 (Double4 x) noexcept
{
    const Double4 shifted = x * log2OfE + roundingShifter;
    const Double4 k = shifted - roundingShifter;
    const Double4 high = x - k * ln2High; // exact
    const Double4 low = k * ln2Low;
    const Double4 r = high - low;
    const Double4 r2 = r * r;

    // Estrin's scheme: short dependency chains, so that the evaluations of
    // neighbouring vectors overlap.
    const Double4 r4 = r2 * r2;
    const Double4 r8 = r4 * r4;
    const Double4 p01 = q0 + q1 * r;
    const Double4 p23 = q2 + q3 * r;
    const Double4 p45 = q4 + q5 * r;
    const Double4 p67 = q6 + q7 * r;
    const Double4 p89 = q8 + q9 * r;
    const Double4 p03 = p01 + p23 * r2;
    const Double4 p47 = p45 + p67 * r2;
    const Double4 q = (p03 + p47 * r4) + p89 * r8;

    // exp(r) = 1 + r + r^2 q(r), with r's rounding error carried separately.
    const Double4 expR = 1.0 + (high + (r2 * q - low));

    // Times 2^k: k sits in the low bits of shifted, and the shifter's own low
    // bits are zero. Between the two thresholds the exponent field neither
    // wraps nor reaches 0; outside them the pattern is replaced below.
    const Double4 scaled = asDouble (asBits (expR) + (asBits (shifted) << 52));

    // Overflow gives infinity and NaN stays NaN: both are x + infinity. Both
    // comparisons are false for NaN.
    const Double4 finite = x <= splat<Double4> (overflowThreshold) ? scaled : x + infinity;
    const Mask4 belowNormal = x < splat<Double4> (underflowThreshold);
    return asDouble (asBits (finite) & ~Bits4 (belowNormal));
}

BREVOLTA_EXP_INLINE void expArray (const double* __restrict src, double* __restrict dst, int len) noexcept
{
    int i = 0;

    for (; i + 4 <= len; i += 4)
        *reinterpret_cast<Double4*> (dst + i) = exp4 (*reinterpret_cast<const Double4*> (src + i));

    if (i < len)
    {
        // The tail goes through the same vector code, padded with zeros.
        Double4 tail = {};

        for (int j = 0; i + j < len; ++j)
            tail[j] = src[i + j];

        const Double4 result = exp4 (tail);

        for (int j = 0; i + j < len; ++j)
            dst[i + j] = result[j];
    }
}

} // namespace

IppStatus ippsExp_64f (const Ipp64f* pSrc, Ipp64f* pDst, int len)
{
    if (pSrc == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;

    if (len < 1)
        return ippStsSizeErr;

    brevolta::dispatchInstructionSet ([&] (auto) BREVOLTA_INLINE_STEP { expArray (pSrc, pDst, len); });
    return ippStsNoErr;
}
