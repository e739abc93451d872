#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace brevolta
{

/** What the processor needs to know about the host it runs in, and the clock it
    measures offline renders with.

    The processor asks through this interface, never JUCE's host detection
    directly, so that the host-dependent rules (re-preparing on a channel change
    under one host, jumping to the target values in offline renders) can be
    driven by tests. The default answers come from juce::PluginHostType and the
    steady clock.
*/
class HostEnvironment
{
public:
    virtual ~HostEnvironment() = default;

    /** True when the plug-in runs inside Digital Performer. Called on a host
        thread outside audio processing; may allocate. */
    virtual bool isDigitalPerformer() const = 0;

    /** True when the processor runs as an offline AAX AudioSuite instance. */
    virtual bool isInAAXAudioSuite (juce::AudioProcessor& processor) const = 0;

    /** A monotonic time in nanoseconds. Called on the audio thread: must not
        allocate, lock or block. */
    virtual std::int64_t nowNanoseconds() const noexcept = 0;

    /** The environment of a real plug-in: JUCE's host detection and the steady
        clock. Lives for the whole program. */
    static HostEnvironment& getDefault();
};

} // namespace brevolta
