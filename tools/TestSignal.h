#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace brevolta
{

/** The host's built-in test signal: two seconds of stereo that show what the
    plug-in does to transients, to a broad spectrum and to each frequency.

    0.00 to 0.25 s: a burst of white noise (fixed seed), faded in and out;
    0.50 to 1.00 s: five single-sample clicks, 100 ms apart;
    1.00 to 2.00 s: a logarithmic sine sweep from 20 Hz to 20 kHz.
    The right channel is the left at half level, so the two can be told apart.
*/
class TestSignal
{
public:
    TestSignal() = delete;

    static constexpr double lengthSeconds = 2.0;

    static juce::AudioBuffer<float> create (double sampleRateHz);
};

} // namespace brevolta
