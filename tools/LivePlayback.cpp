#include "LivePlayback.h"

#include <chrono>

namespace brevolta
{

bool LivePlayback::start (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& audio,
                          double sampleRateHz, int blockSizeSamples)
{
    stop();

    const auto numChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    if (audio.getNumChannels() != numChannels || audio.getNumSamples() == 0 || blockSizeSamples <= 0 ||
        sampleRateHz <= 0.0)
        return false;

    instance = &plugin;
    source.makeCopyOf (audio);
    block.setSize (numChannels, blockSizeSamples);
    rateHz = sampleRateHz;

    instance->setRateAndBufferSizeDetails (sampleRateHz, blockSizeSamples);
    instance->prepareToPlay (sampleRateHz, blockSizeSamples);

    stopRequested = false;
    thread = std::thread ([this] { run(); });
    return true;
}

void LivePlayback::stop()
{
    if (!thread.joinable())
        return;

    stopRequested = true;
    thread.join();
    instance->releaseResources();
    instance = nullptr;
}

LivePlayback::~LivePlayback()
{
    stop();
}

void LivePlayback::run()
{
    using Clock = std::chrono::steady_clock;

    juce::MidiBuffer midi;
    const auto blockLength = block.getNumSamples();
    const auto blockDuration =
        std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockLength / rateHz));
    auto due = Clock::now();
    auto position = 0;

    while (!stopRequested)
    {
        // The source runs round in a loop, one block at a time.
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            for (int i = 0; i < blockLength; ++i)
                block.setSample (channel, i, source.getSample (channel, (position + i) % source.getNumSamples()));
        }

        position = (position + blockLength) % source.getNumSamples();

        instance->processBlock (block, midi);
        midi.clear();

        // Paced by the clock, as a sound card paces a host: a block that came
        // late is followed at once, without catching up on the ones missed.
        due += blockDuration;
        const auto now = Clock::now();

        if (due < now)
            due = now;

        std::this_thread::sleep_until (due);
    }
}

} // namespace brevolta
