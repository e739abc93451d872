/*
 * Wraps JUCE's WAV reader and writer so that each call handles a whole file. read fills a local
 * buffer and assigns the outputs only after every sample has been read.
 */
#include "WavFile.h"

#include <memory>

namespace brevolta
{

bool WavFile::read (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRateHz)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));

    // AudioBuffer counts samples in int, so longer files are refused rather than cut short.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    juce::AudioBuffer<float> contents ((int)reader->numChannels, (int)reader->lengthInSamples);

    if (!reader->read (&contents, 0, contents.getNumSamples(), 0, true, true))
        return false;

    audio = std::move (contents);
    sampleRateHz = reader->sampleRate;
    return true;
}

bool WavFile::write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRateHz,
                     int bitsPerSample)
{
    if (!file.getParentDirectory().createDirectory())
        return false;

    // The file is deleted first because a JUCE file output stream appends to an existing file
    // instead of replacing it.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // The stream stays owned by the unique_ptr until a writer exists, so a failed writer leaves
    // its deletion to that unique_ptr.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRateHz, (unsigned int)audio.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

} // namespace brevolta
