#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brevolta
{
/** Runs audio in place through a processor itself (not through the module), as
    a host would: prepared for preparedBlockSize samples at the given rate, fed
    blocks of blockSize samples (the last one shorter), then released. The
    references the hosted module's output is compared with. */
inline void renderInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, double sampleRateHz,
                            int preparedBlockSize, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRateHz, preparedBlockSize);
    processor.prepareToPlay (sampleRateHz, preparedBlockSize);

    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }

    processor.releaseResources();
}
} // namespace brevolta
