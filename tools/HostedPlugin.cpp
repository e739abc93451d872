/*
 * Loads the first VST3 plug-in found in a module through JUCE's format manager and keeps that
 * manager beside the instance, so the module stays loaded while the instance exists. Parameters
 * are looked up by the host's ID, by the number JUCE's VST3 wrapper derives from the plug-in's own
 * ID, or by name, and the setters act on what the lookup finds. Rendering and the state calls all
 * go through the one instance. State is the raw chunk that JUCE's VST3 hosting produces, and its
 * component part can be read out of it or written into it in the same XML layout.
 */
#include "HostedPlugin.h"

namespace brevolta
{

namespace
{
/** The parameter number JUCE's VST3 wrapper gives a parameter with this
    ID: the ID's hash with the top bit cleared (hosts dislike negative
    numbers). */
juce::String vst3ParameterNumberFor (const juce::String& pluginParameterId)
{
    // Casting to unsigned before masking keeps the bit pattern of a negative hash and gives a
    // number from 0 to 2147483647, printed in decimal so it can be compared with hostIdOf's text.
    const auto hash = static_cast<juce::uint32> (pluginParameterId.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

juce::String hostIdOf (const juce::AudioProcessorParameter& parameter)
{
    // Hosted VST3 parameters carry the host's ID; any other parameter falls back to its index as
    // text, so every parameter has some ID to match.
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

/** The state layout of JUCE's VST3 hosting: the component's and the
    controller's chunks in base 64 inside one element. */
constexpr const char* hostStateTag = "VST3PluginState";
// The child that holds the component's chunk; any controller chunk lives in a sibling element,
// which the functions below neither read nor write.
constexpr const char* componentChunkTag = "IComponent";
} // namespace

// formatManager owns the format that loaded the module and is kept so the module stays loaded as
// long as the instance does.
HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> formats,
                            const juce::PluginDescription& pluginDescription,
                            std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : formatManager (std::move (formats)), description (pluginDescription),
      instance (std::move (pluginInstance))
{
}

HostedPlugin::~HostedPlugin()
{
    // The instance must go before the format that loaded its module.
    instance.reset();
}

// Checks that the file exists, scans it with a fresh VST3 format and creates the first type found
// at the given rate and block size; on failure it returns nullptr with error set.
std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& module, double sampleRateHz,
                                                  int blockSizeSamples, juce::String& error)
{
    if (!module.exists())
    {
        error = "No plug-in module at " + module.getFullPathName();
        return nullptr;
    }

    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    auto* vst3 = new juce::VST3PluginFormat();
    // The manager takes ownership of vst3; the raw pointer is used afterwards only to scan the
    // module.
    formats->addFormat (vst3);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile (found, module.getFullPathName());

    if (found.isEmpty())
    {
        error = "No VST3 plug-in found in " + module.getFullPathName();
        return nullptr;
    }

    // When a module holds several plug-ins only the first description is used, and that same
    // description is stored for getDescription.
    auto pluginInstance =
        formats->createPluginInstance (*found.getFirst(), sampleRateHz, blockSizeSamples, error);

    if (pluginInstance == nullptr)
    {
        // createPluginInstance can fail without filling error, so a generic message keeps error
        // non-empty on every nullptr return.
        if (error.isEmpty())
            error = "The plug-in in " + module.getFullPathName() + " could not be created";

        return nullptr;
    }

    return std::unique_ptr<HostedPlugin> (
        new HostedPlugin (std::move (formats), *found.getFirst(), std::move (pluginInstance)));
}

std::vector<HostedPlugin::ParameterInfo> HostedPlugin::getParameters() const
{
    std::vector<ParameterInfo> result;

    for (auto* parameter : instance->getParameters())
    {
        // Names are cut to 128 characters, and entries follow the instance's parameter order.
        result.push_back ({parameter->getParameterIndex(), hostIdOf (*parameter), parameter->getName (128),
                           parameter->getDefaultValue(), parameter->getValue(),
                           parameter->getCurrentValueAsText()});
    }

    return result;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& key) const
{
    const auto& parameters = instance->getParameters();

    const auto findBy = [&] (auto matches) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : parameters)
            if (matches (*parameter))
                return parameter;

        return nullptr;
    };

    // Three passes in this order, each taking the first match: the host's ID exactly, then the
    // host ID the VST3 wrapper would give a plug-in ID such as "D", then the name ignoring case. A
    // key that is one parameter's number and another's name finds the numbered one.
    if (auto* byHostId = findBy ([&] (const auto& p) { return hostIdOf (p) == key; }))
        return byHostId;

    if (auto* byPluginId =
            findBy ([&] (const auto& p) { return hostIdOf (p) == vst3ParameterNumberFor (key); }))
        return byPluginId;

    return findBy ([&] (const auto& p) { return p.getName (128).equalsIgnoreCase (key); });
}

bool HostedPlugin::setParameter (const juce::String& key, float normalisedValue)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
        return false;

    // The value is not clamped here; the command line checks that it lies in 0 to 1.
    parameter->setValueNotifyingHost (normalisedValue);
    return true;
}

bool HostedPlugin::setParameterFromText (const juce::String& key, const juce::String& text)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
        return false;

    // The plug-in parses the text, so what "50 m" means is up to the parameter; a text it cannot
    // parse still sets whatever getValueForText returns.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

bool HostedPlugin::setMainLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto layout = instance->getBusesLayout();

    // A plug-in without a main input or output bus cannot take the layout.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;

    // The layout is read back because a plug-in can accept the call yet keep a different set; only
    // an exact match counts as success.
    return instance->setBusesLayout (layout) &&
           instance->getBusesLayout().getMainInputChannelSet() == input &&
           instance->getBusesLayout().getMainOutputChannelSet() == output;
}

bool HostedPlugin::render (juce::AudioBuffer<float>& audio, double sampleRateHz, int blockSizeSamples,
                           int preparedBlockSize)
{
    // The buffer must hold exactly the larger of the two channel counts, because processBlock uses
    // one buffer for both input and output.
    const auto numChannels =
        juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());

    if (audio.getNumChannels() != numChannels || blockSizeSamples <= 0 || sampleRateHz <= 0.0 ||
        preparedBlockSize < 0)
        return false;

    // The plug-in is prepared for announcedBlockSize while blocks of blockSizeSamples are sent,
    // and those can be longer when the caller asks for it.
    const auto announcedBlockSize = preparedBlockSize > 0 ? preparedBlockSize : blockSizeSamples;
    instance->setRateAndBufferSizeDetails (sampleRateHz, announcedBlockSize);
    instance->prepareToPlay (sampleRateHz, announcedBlockSize);

    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSizeSamples)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 go as 512, then 488.
        const auto length = juce::jmin (blockSizeSamples, audio.getNumSamples() - start);
        // Refers to the caller's samples from start onward without copying, so the plug-in's
        // output replaces audio in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, length);
        instance->processBlock (block, midi);
        // Cleared so that MIDI the plug-in wrote into the buffer is not fed back into the next
        // block.
        midi.clear();
    }

    instance->releaseResources();
    return true;
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int)state.getSize());
}

juce::MemoryBlock HostedPlugin::getComponentState()
{
    const auto state = getState();

    // If any step fails (the data is not JUCE's XML-in-binary, there is no IComponent child, or
    // the base 64 is bad), the result is an empty block.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize()))
    {
        if (const auto* chunk = xml->getChildByName (componentChunkTag))
        {
            juce::MemoryBlock componentState;

            if (componentState.fromBase64Encoding (chunk->getAllSubText()))
                return componentState;
        }
    }

    return {};
}

void HostedPlugin::setComponentState (const juce::MemoryBlock& componentState)
{
    // Holds only the component's chunk, so this call gives the controller no chunk of its own.
    juce::XmlElement xml (hostStateTag);
    xml.createNewChildElement (componentChunkTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    setState (state);
}

bool HostedPlugin::saveState (const juce::File& file)
{
    const auto state = getState();
    return file.replaceWithData (state.getData(), state.getSize());
}

bool HostedPlugin::loadState (const juce::File& file)
{
    juce::MemoryBlock state;

    if (!file.loadFileAsData (state))
        return false;

    // The bytes are passed on unchanged; this returns false only when the file cannot be read, not
    // when the plug-in rejects the data.
    setState (state);
    return true;
}

} // namespace brevolta
