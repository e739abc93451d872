/*
 * Writes the left channel in three passes over a cleared stereo buffer (noise burst, clicks,
 * sweep), then copies it to the right channel at half gain. Every position is rounded from seconds
 * by sampleAt, so at 48 kHz the buffer holds 96000 samples.
 */
#include "TestSignal.h"

#include <cmath>

namespace brevolta
{

juce::AudioBuffer<float> TestSignal::create (double sampleRateHz)
{
    const auto numSamples = (int)std::lround (lengthSeconds * sampleRateHz);
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();

    auto* left = signal.getWritePointer (0);
    const auto sampleAt = [sampleRateHz] (double seconds)
    { return (int)std::lround (seconds * sampleRateHz); };
    // -12 dB as an amplitude, about 0.251. The clicks do not use it and are set to 0.9 directly.
    const auto level = std::pow (10.0, -12.0 / 20.0);

    // Noise burst with 10 ms raised-cosine fades.
    juce::Random random (0x5eed);
    const auto noiseEnd = sampleAt (0.25);
    const auto fadeLength = sampleAt (0.01);

    for (int i = 0; i < noiseEnd; ++i)
    {
        // This is the distance to the nearer end of the burst, so one fade serves both ends. At 48
        // kHz the burst is 12000 samples and the fade 480, so samples 0 and 11999 get 0 and
        // samples 480 to 11519 get 1.
        const auto fadePosition = juce::jmin (i, noiseEnd - 1 - i);
        const auto fade =
            fadePosition < fadeLength
                ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fadePosition / fadeLength)
                : 1.0;
        left[i] = (float)(level * fade * (2.0 * random.nextDouble() - 1.0));
    }

    // Clicks.
    for (int click = 0; click < 5; ++click)
        left[sampleAt (0.5 + 0.1 * click)] = 0.9f;

    // Sweep: phase of an exponential sweep, with 10 ms fades at both ends.
    const auto sweepStart = sampleAt (1.0);
    const auto sweepLength = numSamples - sweepStart;
    const auto startHz = 20.0, endHz = 20000.0;
    const auto sweepSeconds = sweepLength / sampleRateHz;
    const auto rate = std::log (endHz / startHz);

    for (int i = 0; i < sweepLength; ++i)
    {
        const auto t = i / sampleRateHz;
        // This is the integral of startHz·exp(t/T·rate), so the frequency rises from 20 Hz at t =
        // 0 to 20 kHz at t = T and the phase stays continuous.
        const auto phase = juce::MathConstants<double>::twoPi * startHz * sweepSeconds / rate *
                           (std::exp (t / sweepSeconds * rate) - 1.0);
        const auto fadePosition = juce::jmin (i, sweepLength - 1 - i);
        const auto fade =
            fadePosition < fadeLength
                ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * fadePosition / fadeLength)
                : 1.0;
        left[sweepStart + i] = (float)(level * fade * std::sin (phase));
    }

    signal.copyFrom (1, 0, signal, 0, 0, numSamples);
    signal.applyGain (1, 0, numSamples, 0.5f);
    return signal;
}

} // namespace brevolta
