/*
 * Implements the header's test helpers: message pumping hands off to GuiTest, processInBlocks
 * feeds a buffer to processBlock a slice at a time, allFinite scans every sample, and makeLayout
 * builds a layout with one input and one output bus.
 */
#include "ProcessorTestSupport.h"

#include "GuiTestSupport.h"

#include <cmath>

namespace brevolta
{

void pumpMessages (int milliseconds)
{
    GuiTest::runMessageLoop (milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    return GuiTest::runMessageLoopUntil (done, timeoutMilliseconds);
}

void processInBlocks (QvBrevoltaAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (auto start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        // The block wraps the caller's channel pointers at offset start, so the processor writes
        // its output in place into buffer; 1000 samples in blocks of 64 give 15 full blocks and a
        // last one of 40.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        length);
        processor.processBlock (block, midi);
    }
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (auto c = 0; c < buffer.getNumChannels(); ++c)
        for (auto i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input,
                                              const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

} // namespace brevolta
