#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace brevolta
{

/** Plays a piece of audio through a hosted plug-in in real time, over and
    over, on a thread of its own, as a host's audio thread does while the
    transport runs. Nothing is heard: the output is discarded.

    Start and stop it on the message thread; the plug-in must outlive it.
*/
class LivePlayback
{
public:
    /** Prepares the plug-in for the rate and block size and starts playing
        the audio, which must have as many channels as the plug-in's current
        layout (false when it has not, or when it is empty). */
    bool start (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& audio, double sampleRateHz,
                int blockSizeSamples);

    /** Stops playing and releases the plug-in's resources. */
    void stop();

    ~LivePlayback();

private:
    void run();

    juce::AudioPluginInstance* instance = nullptr;
    juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> block;
    double rateHz = 0.0;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

} // namespace brevolta
