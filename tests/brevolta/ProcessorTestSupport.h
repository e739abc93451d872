#pragma once

#include "QvBrevoltaAudioProcessor.h"
#include "TemporaryFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brevolta
{

/** A host environment the tests steer: which host it claims to be, whether the
    instance runs offline, and a clock that moves only when told. It counts the
    AudioSuite queries, which the processor makes once per prepare. */
class FakeHostEnvironment final : public HostEnvironment
{
public:
    bool digitalPerformer = false;
    bool audioSuite = false;
    std::atomic<std::int64_t> nowNs{0};
    mutable std::atomic<int> prepareCount{0};

    bool isDigitalPerformer() const override { return digitalPerformer; }

    bool isInAAXAudioSuite (juce::AudioProcessor&) const override
    {
        ++prepareCount;
        return audioSuite;
    }

    std::int64_t nowNanoseconds() const noexcept override { return nowNs; }
};

/** Makes the processors created in its lifetime, on this thread, believe they
    run under the given plug-in wrapper. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapperType()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    ScopedWrapperType (const ScopedWrapperType&) = delete;
    ScopedWrapperType& operator= (const ScopedWrapperType&) = delete;
};

/** Delivers the message thread's pending messages (timers among them) for the
    given time. */
void pumpMessages (int milliseconds);

/** Delivers messages until done() holds or the time is up; returns done(). */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds);

/** A buffer of the given channel count and length, every channel holding the
    same signal made by generator(sampleIndex). */
template <typename Generator>
juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples, Generator generator)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (auto c = 0; c < numChannels; ++c)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float)generator (i));

    return buffer;
}

/** Runs the whole buffer through the processor in blocks of blockSize (the
    last one shorter), as a host would. */
void processInBlocks (QvBrevoltaAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize);

/** True when every sample of the buffer is a finite number. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** The channel layout of the main buses. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input,
                                              const juce::AudioChannelSet& output);

} // namespace brevolta
