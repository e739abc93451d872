#include "EqManager.h"

#include "AirAbsorption.h"
#include "ConvolutionAlgorithm.h"
#include "FixedAtmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace brevolta
{

namespace
{
constexpr int kernelLength = EqManager::kernelLength;
constexpr int kernelCentre = EqManager::kernelCentre;

constexpr double rampStartRateHz = 48000.0;

// A gain below -600 dB is silence. Smaller gains, which a gain gliding to zero
// passes through for a long while, would only turn samples into denormals,
// which cost a hundred cycles each wherever they are not flushed to zero.
constexpr double silentGain = 1e-30;

double silenceBelowAudibleGain (double gain) noexcept
{
    return std::abs (gain) < silentGain ? 0.0 : gain;
}

EqManagerDelegate* requireDelegate (EqManagerDelegate* delegate) noexcept
{
    if (delegate == nullptr)
        std::terminate();

    return delegate;
}
} // namespace

EqManager::EqManager (EqManagerDelegate* d)
    : delegate (requireDelegate (d)), convolution (std::make_unique<ConvolutionAlgorithm>()),
      kernelA (kernelLength, 0.0), kernelB (kernelLength, 0.0)
{
    for (auto* ramp : {&distance, &distanceAttenuation, &amount, &temperature, &humidity, &gain})
        ramp->setSampleRate (rampStartRateHz);

    // Every ramp starts at rest at the plug-in's defaults, in the plug-in's air.
    distance.set (EngineConstants::startingDistanceMetres, true);
    distanceAttenuation.set (EngineConstants::startingAttenuationDbPerDoubling, true);
    amount.set (EngineConstants::startingAmount, true);
    temperature.set (FixedAtmosphere::temperatureCelsius, true);
    humidity.set (FixedAtmosphere::humidityPercent, true);
    gain.set (EngineConstants::startingGainLinear, true);

    for (auto& slot : kernelCache)
    {
        slot.mixedKernel.assign (kernelLength, 0.0);
        slot.rawKernel.assign (kernelLength, 0.0);
    }
}

EqManager::~EqManager() = default;

//==============================================================================
void EqManager::setSampleRate (int newSampleRateHz) noexcept
{
    sampleRateHz = newSampleRateHz;

    for (auto* ramp : {&distance, &distanceAttenuation, &amount, &temperature, &humidity, &gain})
        ramp->setSampleRate (double (newSampleRateHz));

    // Every rate set empties the cache, also when the rate stays the same.
    for (auto& slot : kernelCache)
        slot.valid = false;

    // The designs to come need the absorption of every bin at this rate.
    designer.prepareAir (newSampleRateHz, temperature.valueAt (0), humidity.valueAt (0));
    valuesChanged();
}

void EqManager::prepare (int blockSize, int channelCount)
{
    numChannels = 0;
    maxBlockSize = 0;
    valuesChanged();
    convolution->prepare (blockSize, channelCount);

    if (!convolution->isPrepared())
        return;

    try
    {
        filteredA.assign (std::size_t (blockSize), 0.0);
        filteredB.assign (std::size_t (blockSize), 0.0);
    }
    catch (const std::bad_alloc&)
    {
        convolution->reset();
        return;
    }

    numChannels = channelCount;
    maxBlockSize = blockSize;
}

//==============================================================================
void EqManager::setDistance (double value, bool immediate) noexcept
{
    distance.set (value, immediate);
    valuesChanged();
}

void EqManager::setDistanceAttenuation (double value, bool immediate) noexcept
{
    distanceAttenuation.set (value, immediate);
    valuesChanged();
}

void EqManager::setTemperature (double value, bool immediate) noexcept
{
    temperature.set (value, immediate);
    valuesChanged();
}

void EqManager::setHumidity (double value, bool immediate) noexcept
{
    humidity.set (value, immediate);
    valuesChanged();
}

void EqManager::setGain (double value, bool immediate) noexcept
{
    gain.set (value, immediate);
    valuesChanged();
}

void EqManager::advanceSmoothers (int numSamples) noexcept
{
    distance.advance (numSamples);
    distanceAttenuation.advance (numSamples);
    amount.advance (numSamples);
    temperature.advance (numSamples);
    humidity.advance (numSamples);
    gain.advance (numSamples);
    valuesChanged();
}

bool EqManager::isSmoothing() const noexcept
{
    for (const auto* ramp : {&distance, &temperature, &humidity, &distanceAttenuation, &amount, &gain})
        if (ramp->valueAt (0) != ramp->targetValue())
            return true;

    return false;
}

//==============================================================================
bool EqManager::blockHasConstantValues (int numSamples) const noexcept
{
    // Bit-equal values at both ends of the block: kernels and gains would be the
    // same at both ends, so one kernel does. This also catches ramps that came
    // to rest a few units in the last place short of their targets.
    for (const auto* ramp : {&distance, &temperature, &humidity, &distanceAttenuation, &amount, &gain})
        if (!(ramp->valueAt (0) == ramp->valueAt (numSamples)))
            return false;

    return true;
}

double EqManager::gainAt (int offset) const noexcept
{
    double g = gain.valueAt (offset);
    const double d = distance.valueAt (offset);

    if (d > 1.0)
    {
        const double a = distanceAttenuation.valueAt (offset);
        const double m = amount.valueAt (offset);
        g = g * std::pow (d, (-a * m) / EngineConstants::decibelsPerDoubling);
    }

    return silenceBelowAudibleGain (g);
}

void EqManager::process (std::vector<double>& block, int channel) noexcept
{
    process (block.data(), int (std::min (block.size(), std::size_t (0x7fffffff))), channel);
}

void EqManager::process (double* block, int numSamples, int channel) noexcept
{
    // Unprepared engines, unknown channels and empty blocks pass through.
    if (block == nullptr || numSamples < 1 || maxBlockSize < 1 || channel < 0 || channel >= numChannels)
        return;

    if (!(plan.valid && plan.valuesVersion == valuesVersion && plan.numSamples == numSamples))
    {
        getKernel (kernelA.data(), kernelASource, 0);

        plan.oneKernel = numSamples == 1 || blockHasConstantValues (numSamples);
        plan.gains.start = gainAt (0);

        if (!plan.oneKernel)
        {
            getKernel (kernelB.data(), kernelBSource, numSamples);
            plan.gains.end = gainAt (numSamples);
        }

        plan.valuesVersion = valuesVersion;
        plan.numSamples = numSamples;
        plan.valid = true;
    }

    const bool oneKernel = plan.oneKernel;
    const BlockGains gains = plan.gains;

    // Longer blocks than prepared are filtered in prepared-size pieces; the
    // crossfade still runs across the whole block.
    for (int start = 0, length = 0; start < numSamples; start += length)
    {
        length = std::min (maxBlockSize, numSamples - start);
        processPiece (block, start, length, numSamples, channel, oneKernel, gains);
    }
}

void EqManager::processPiece (double* block, int pieceStart, int pieceLength, int blockLength, int channel,
                              bool oneKernel, BlockGains gains) noexcept
{
    double* piece = block + pieceStart;

    if (oneKernel)
    {
        convolution->process (piece, pieceLength, channel, kernelA.data(), filteredA.data());

        const double g = gains.start;

        for (int i = 0; i < pieceLength; ++i)
            piece[i] = g * filteredA[std::size_t (i)];

        return;
    }

    const double* kernels[] = {kernelA.data(), kernelB.data()};
    double* outputs[] = {filteredA.data(), filteredB.data()};
    convolution->processAll (piece, pieceLength, channel, kernels, 2, outputs);

    // u = i / (n - 1) as a product with the reciprocal: a division per sample
    // would cost more than the rest of the crossfade, and u differs from the
    // quotient by a rounding at most.
    const double step = 1.0 / double (blockLength - 1);
    const double gA = gains.start;
    const double gB = gains.end;
    const double* a = filteredA.data();
    const double* b = filteredB.data();

    for (int i = 0; i < pieceLength; ++i)
    {
        const double u = double (pieceStart + i) * step;
        piece[i] = ((1.0 - u) * gA) * a[i] + (u * gB) * b[i];
    }
}

//==============================================================================
void EqManager::getKernel (double* out, KernelSource& source, int offset) noexcept
{
    const double d = distance.valueAt (offset);
    const double t = temperature.valueAt (offset);
    const double h = humidity.valueAt (offset);
    const double m = amount.valueAt (offset);

    const auto mix = [m] (KernelCacheSlot& slot)
    {
        for (int i = 0; i < kernelLength; ++i)
            slot.mixedKernel[std::size_t (i)] = m * slot.rawKernel[std::size_t (i)];

        slot.mixedKernel[kernelCentre] = (1.0 - m) + slot.mixedKernel[kernelCentre];
        slot.amount = m;
        ++slot.version;
    };

    // The buffer may already hold this very kernel: then there is nothing to copy.
    const auto copyOut = [out, &source] (const KernelCacheSlot& slot)
    {
        if (source.slot == &slot && source.version == slot.version)
            return;

        std::memcpy (out, slot.mixedKernel.data(), sizeof (double) * kernelLength);
        source.slot = &slot;
        source.version = slot.version;
    };

    for (std::size_t i = 0; i < kernelCache.size(); ++i)
    {
        auto& slot = kernelCache[i];

        if (slot.valid && slot.distance == d && slot.temperature == t && slot.humidity == h)
        {
            if (!(slot.amount == m))
                mix (slot);

            lastUsedSlot = i;
            copyOut (slot);
            return;
        }
    }

    // Miss: fill the slot that was not used last (an empty one, if any is
    // empty). Kernel A of a block is looked up just before kernel B, so B never
    // pushes A out, and with several channels the second channel finds both.
    lastUsedSlot = 1 - lastUsedSlot;
    auto& slot = kernelCache[lastUsedSlot];
    designNormalisedKernel (d, t, h, slot.rawKernel.data());
    slot.distance = d;
    slot.temperature = t;
    slot.humidity = h;
    mix (slot);
    slot.valid = true;
    copyOut (slot);
}

void EqManager::designKernel (double temperatureCelsius, double humidityPercent, double distanceMetres,
                              int designRateHz, double* out) noexcept
{
    designer.design ({.temperatureCelsius = temperatureCelsius,
                      .humidityPercent = humidityPercent,
                      .distanceMetres = distanceMetres},
                     designRateHz, out, false);
    ++kernelDesignCount;
}

void EqManager::designNormalisedKernel (double distanceMetres, double temperatureCelsius,
                                        double humidityPercent, double* out) noexcept
{
    designer.design ({.temperatureCelsius = temperatureCelsius,
                      .humidityPercent = humidityPercent,
                      .distanceMetres = distanceMetres},
                     sampleRateHz, out, true);
    ++kernelDesignCount;
}

//==============================================================================
double EqManager::getResponseAt (double frequencyHz) const
{
    const double h = delegate->getHumidity();
    const double t = delegate->getTemperature();
    const double x = -airAbsorptionDbPerMetre (t, h, frequencyHz) * delegate->getDistance();
    const double m = delegate->getAmount();
    const double linear = std::pow (10.0, x / 20.0) * m + (1.0 - m);

    if (linear == 0.0)
        return -10000.0;

    return 20.0 * std::log10 (linear);
}

void EqManager::getResponseCurve (std::vector<double>& out, int n) const
{
    const int count = int (std::min<std::size_t> (out.size(), std::size_t (std::max (n, 0))));
    const double m = delegate->getAmount();

    if (m == 0.0)
    {
        std::fill (out.begin(), out.begin() + count, 0.0);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        const double f = std::pow (10.0, (3.0 / double (n)) * double (i) + 1.0) * 2.0;
        out[std::size_t (i)] = getResponseAt (f);
    }
}

} // namespace brevolta
