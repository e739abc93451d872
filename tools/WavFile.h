#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace brevolta
{

/** Reading and writing whole WAV files. */
class WavFile
{
public:
    WavFile() = delete;

    /** Reads every channel and sample of the file. False (leaving the outputs
        untouched) when the file cannot be read as WAV. */
    static bool read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRateHz);

    /** Writes the audio as a WAV file of the given sample format, replacing any
        file there. False when the file cannot be written. */
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRateHz,
                       int bitsPerSample = 24);
};

} // namespace brevolta
