#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace brevolta
{

/** One instance of a VST3 plug-in loaded from its module by JUCE's VST3 hosting,
    as a host sees it: its published identity, its parameters, its channel
    layouts, offline rendering in blocks, and its saved state.

    Every call belongs on the message thread (the thread that owns JUCE's
    message manager); rendering runs there too, as offline hosts do.
*/
class HostedPlugin
{
public:
    /** Loads the first plug-in class of the module. Returns nullptr and sets
        error when the module cannot be loaded. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& module, double sampleRateHz,
                                               int blockSizeSamples, juce::String& error);

    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    /** What the host learnt from the module's factory: name, vendor, version,
        category and so on. */
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }

    struct ParameterInfo
    {
        int index;
        juce::String id; ///< the host's ID of the parameter (the VST3 parameter number)
        juce::String name;
        float defaultValue; ///< normalised
        float value;        ///< normalised
        juce::String text;  ///< the current value as the plug-in shows it
    };

    std::vector<ParameterInfo> getParameters() const;

    /** The parameter with this key: the host's ID, the plug-in's own parameter
        ID (such as "D") from which the VST3 number was derived, or the name
        (ignoring case). nullptr when none matches. */
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    /** Sets a parameter to a normalised value (0 to 1). False when no parameter
        matches the key. */
    bool setParameter (const juce::String& key, float normalisedValue);

    /** Sets a parameter from a text such as "50 m", converted by the plug-in.
        False when no parameter matches the key. */
    bool setParameterFromText (const juce::String& key, const juce::String& text);

    /** Asks the plug-in to take this main input and output layout. True when it
        did; the layout is then kept for rendering. */
    bool setMainLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** Processes the audio in place, in blocks of blockSizeSamples (the last
        one shorter), after preparing the plug-in for the rate and for blocks of
        at most preparedBlockSize samples (when 0: blockSizeSamples). A host
        that sends blocks longer than it prepared for breaks the VST3 rules;
        some offline renders do. The buffer must have as many channels as the
        plug-in's current layout. */
    bool render (juce::AudioBuffer<float>& audio, double sampleRateHz, int blockSizeSamples,
                 int preparedBlockSize = 0);

    /** The whole state as JUCE's VST3 hosting keeps it (component and
        controller chunks). */
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    /** The component's own state chunk, as the plug-in writes it. */
    juce::MemoryBlock getComponentState();

    /** Hands the plug-in a component state chunk, as a host restoring a
        project does. */
    void setComponentState (const juce::MemoryBlock& componentState);

    bool saveState (const juce::File& file);
    bool loadState (const juce::File& file);

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> formats,
                  const juce::PluginDescription& description,
                  std::unique_ptr<juce::AudioPluginInstance> instance);

    std::unique_ptr<juce::AudioPluginFormatManager> formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

} // namespace brevolta
