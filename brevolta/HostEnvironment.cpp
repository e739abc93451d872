/*
 * Supplies the default HostEnvironment, answering host questions through juce::PluginHostType and
 * telling time by the steady clock, and hands out one instance for the whole program.
 */
#include "HostEnvironment.h"

#include <chrono>

namespace brevolta
{

namespace
{
class JuceHostEnvironment final : public HostEnvironment
{
public:
    bool isDigitalPerformer() const override { return juce::PluginHostType().isDigitalPerformer(); }

    bool isInAAXAudioSuite (juce::AudioProcessor& processor) const override
    {
        return juce::PluginHostType::isInAAXAudioSuite (processor);
    }

    std::int64_t nowNanoseconds() const noexcept override
    {
        // The steady clock never goes backwards, so the difference between two readings is never
        // negative.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::nanoseconds> (now).count();
    }
};
} // namespace

HostEnvironment& HostEnvironment::getDefault()
{
    // Constructed on the first call only; C++ runs this initialisation once, even when the first
    // calls come from several threads at once.
    static JuceHostEnvironment environment;
    return environment;
}

} // namespace brevolta
