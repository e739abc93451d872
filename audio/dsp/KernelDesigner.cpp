#include "KernelDesigner.h"

#include "AirAbsorption.h"
#include "BlackmanWindow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

namespace brevolta
{

namespace
{
constexpr int transformOrder = 8; // the real FFT of 256 points
constexpr int halfLength = KernelDesigner::kernelLength / 2;
constexpr int quarterLength = halfLength / 2;
constexpr double pi = 3.14159265358979323846;

// Where bin 256 - k lies in the magnitude array, relative to bin k.
constexpr int mirrorOffset = quarterLength + 1;

// pow (10, -a d / 20) = exp (-a (ln 10 / 20) d).
constexpr double nepersPerDecibel = 0.11512925464970228420;

// Two doubles at any address: one SSE2 register, so that every shuffle below
// is a single instruction on any x86-64.
typedef double Double2 __attribute__ ((vector_size (16), aligned (8)));
typedef long long Index2 __attribute__ ((vector_size (16)));

__attribute__ ((always_inline)) inline Double2 load2 (const double* p) noexcept
{
    return *reinterpret_cast<const Double2*> (p);
}

__attribute__ ((always_inline)) inline void store2 (double* p, Double2 v) noexcept
{
    *reinterpret_cast<Double2*> (p) = v;
}

__attribute__ ((always_inline)) inline Double2 splat (double value) noexcept
{
    return Double2{value, value};
}

__attribute__ ((always_inline)) inline Double2 swapped (Double2 v) noexcept
{
    return __builtin_shuffle (v, Index2{1, 0});
}

// Magnitudes below the smallest normal double are taken as 0: against the
// unit magnitude at DC they are far below rounding, and nothing subnormal then
// enters the transform (whether the exponential flushes them or not). NaN
// passes.
__attribute__ ((always_inline)) inline Double2 flushed (Double2 magnitudes) noexcept
{
    return magnitudes < splat (DBL_MIN) ? Double2{} : magnitudes;
}
} // namespace

void KernelDesigner::layOut (BufferArena& pieces, int specBytes, int workBytes) noexcept
{
    auto take = [&pieces] (int count) { return pieces.take<double> (std::size_t (count)); };

    exponentPerMetre = take (numBins);
    arguments = take (numBins);
    magnitudes = take (numBins);
    mirrored = take (halfLength + 1);
    spectrum = take (halfLength + 2);
    halfSin = take (quarterLength);
    oddWeights = take (quarterLength);
    scaledWindow = take (kernelLength);
    foldedWindow = take (numBins);
    specMemory = pieces.take<Ipp8u> (std::size_t (specBytes));
    workBuffer = pieces.take<Ipp8u> (std::size_t (std::max (workBytes, 1)));
}

KernelDesigner::KernelDesigner()
{
    int specBytes = 0, initBytes = 0, workBytes = 0;
    ippsFFTGetSize_R_64f (transformOrder, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &specBytes, &initBytes,
                          &workBytes);

    if (!arena.allocateFor ([&] (BufferArena& pieces) { layOut (pieces, specBytes, workBytes); }))
        throw std::bad_alloc();

    for (double* array : {exponentPerMetre, arguments, magnitudes, foldedWindow})
        std::fill_n (array, numBins, 0.0);

    std::fill_n (mirrored, halfLength + 1, 0.0);
    std::fill_n (spectrum, halfLength + 2, 0.0);

    std::unique_ptr<Ipp8u, IppFree> initBuffer (initBytes > 0 ? ippsMalloc_8u (initBytes) : nullptr);
    ippsFFTInit_R_64f (&spec, transformOrder, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, specMemory,
                       initBuffer.get());

    for (int k = 0; k < quarterLength; ++k)
    {
        halfSin[k] = std::sin (pi * double (k) / double (halfLength));
        oddWeights[k] = k == 0 ? 1.0 : 2.0 * std::cos (pi * double (k) / double (halfLength));
    }

    // The window carries the 1/512 of the inverse transform.
    fillBlackmanWindow (scaledWindow);

    for (int n = 0; n < kernelLength; ++n)
        scaledWindow[n] = scaledWindow[n] / double (kernelLength);

    // Tap n holds response sample |n - 256|: sample m sits at taps 256 + m and
    // 256 - m (only 256 for m = 0, only 0 for m = 256).
    for (int m = 0; m < numBins; ++m)
    {
        const double right = m < halfLength ? scaledWindow[halfLength + m] : 0.0;
        const double left = m > 0 ? scaledWindow[halfLength - m] : 0.0;
        foldedWindow[m] = right + left;
    }
}

KernelDesigner::~KernelDesigner() = default;

void KernelDesigner::prepareAir (int sampleRateHz, double temperatureCelsius, double humidityPercent) noexcept
{
    // A NaN never matches, so NaN air is recomputed every time (and gives NaN).
    if (airValid && airRateHz == sampleRateHz && airTemperature == temperatureCelsius &&
        airHumidity == humidityPercent)
        return;

    const AirAbsorption air (temperatureCelsius, humidityPercent);
    const double rate = double (sampleRateHz);

    for (int k = 0; k < numBins; ++k)
    {
        const double f = (double (k) * 0.001953125) * rate;
        const int slot = k <= quarterLength ? k : mirrorOffset + (halfLength - k);
        exponentPerMetre[slot] = -air.dbPerMetre (f) * nepersPerDecibel;
    }

    airValid = true;
    airRateHz = sampleRateHz;
    airTemperature = temperatureCelsius;
    airHumidity = humidityPercent;
}

void KernelDesigner::design (const KernelConditions& conditions, int sampleRateHz, double* out,
                             bool unitSum) noexcept
{
    const double distanceMetres = conditions.distanceMetres;
    prepareAir (sampleRateHz, conditions.temperatureCelsius, conditions.humidityPercent);

    // Linear magnitude of the absorption over the distance, bins 0 to 128 and
    // then 256 down to 129: bin k and its mirror 256 - k lie 129 apart.
    for (int k = 0; k < numBins; ++k)
        arguments[k] = exponentPerMetre[k] * distanceMetres;

    ippsExp_64f (arguments, magnitudes, numBins);

    // The spectrum X is even: the response r[n] = X[0] + (-1)^n X[256] +
    // 2 sum X[k] cos (pi k n / 256). With a[k] = X[k] + X[256-k] and
    // b[k] = X[k] - X[256-k], the real DFT Y of the 256 values
    // y[k] = a[k] + sin (pi k / 256) b[k] gives r[2m] = Re Y[m] and
    // r[2m+1] - r[2m-1] = 2 Im Y[m], and r[1] = b[0] + 2 sum b[k] cos (pi k / 256).
    // Bin k = 0 runs with the others: its partner is bin 256, its sine 0.
    const double* lowBins = magnitudes;
    const double* highBins = lowBins + mirrorOffset;
    double* y = mirrored;
    Double2 oddStart0 = {}, oddStart1 = {};

    for (int k = 0; k < quarterLength; k += 4)
    {
        const Double2 low0 = flushed (load2 (lowBins + k)), high0 = flushed (load2 (highBins + k));
        const Double2 low1 = flushed (load2 (lowBins + k + 2)), high1 = flushed (load2 (highBins + k + 2));
        const Double2 a0 = low0 + high0, b0 = low0 - high0;
        const Double2 a1 = low1 + high1, b1 = low1 - high1;
        const Double2 t0 = load2 (halfSin + k) * b0;
        const Double2 t1 = load2 (halfSin + k + 2) * b1;
        store2 (y + k, a0 + t0);
        store2 (y + k + 2, a1 + t1);
        store2 (y + halfLength - 1 - k, swapped (a0 - t0)); // k = 0 writes the spare y[256]
        store2 (y + halfLength - 3 - k, swapped (a1 - t1));
        oddStart0 += load2 (oddWeights + k) * b0;
        oddStart1 += load2 (oddWeights + k + 2) * b1;
    }

    const double middle = lowBins[quarterLength] < DBL_MIN ? 0.0 : lowBins[quarterLength];
    y[quarterLength] = middle + middle;

    ippsFFTFwd_RToCCS_64f (y, spectrum, spec, workBuffer);

    // The response takes the spectrum's place: the real parts already are the
    // even samples; the imaginary parts become the odd samples by a running
    // sum (Im Y[0] is 0). The sum runs in four blocks at once, whose totals are
    // carried into the later blocks afterwards.
    double* r = spectrum;
    constexpr int blockBins = quarterLength / 4;
    Double2 carry[4] = {splat ((oddStart0[0] + oddStart0[1]) + (oddStart1[0] + oddStart1[1])), {}, {}, {}};

    for (int m = 0; m < blockBins; m += 2)
    {
        for (int block = 0; block < 4; ++block)
        {
            double* pair = r + 2 * (block * blockBins + m);
            const Double2 first = load2 (pair), second = load2 (pair + 2);
            Double2 steps = __builtin_shuffle (first, second, Index2{1, 3});
            steps = steps + steps;
            steps = steps + __builtin_shuffle (steps, Double2{}, Index2{2, 0});
            const Double2 odd = steps + carry[block];
            carry[block] = __builtin_shuffle (odd, Index2{1, 1});
            store2 (pair, __builtin_shuffle (first, odd, Index2{0, 2}));
            store2 (pair + 2, __builtin_shuffle (second, odd, Index2{0, 3}));
        }
    }

    Double2 offset = {0.0, 0.0};

    for (int block = 1; block < 4; ++block)
    {
        offset[1] = offset[1] + carry[block - 1][1];
        double* pairs = r + 2 * block * blockBins;

        for (int i = 0; i < 2 * blockBins; i += 2)
            store2 (pairs + i, load2 (pairs + i) + offset);
    }

    // Zero time to tap 256 and the window; the unit sum folds into the window.
    double scale = 1.0;

    if (unitSum)
    {
        const double* folded = foldedWindow;
        Double2 sums[4] = {};

        for (int m = 0; m < halfLength; m += 8)
            for (int i = 0; i < 4; ++i)
                sums[i] += load2 (folded + m + 2 * i) * load2 (r + m + 2 * i);

        const Double2 total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        const double sum = (total[0] + total[1]) + folded[halfLength] * r[halfLength];

        if (sum != 0.0)
            scale = 1.0 / sum;
    }

    const double* w = scaledWindow;
    const Double2 scale2 = splat (scale);

    for (int j = 0; j < halfLength; j += 2)
    {
        store2 (out + halfLength + j, (load2 (w + halfLength + j) * scale2) * load2 (r + j));
        store2 (out + j, (load2 (w + j) * scale2) * swapped (load2 (r + halfLength - 1 - j)));
    }
}

} // namespace brevolta
