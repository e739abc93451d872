#pragma once

#include <AaxCollection.h>
#include <AaxStemFormats.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace brevolta
{

/** What the AAX module tells an AAX host about the plug-in: the effect, its
    names and category, and one component per pair of stem formats that both
    the host and the processor support.

    It builds one processor, as an AAX instance, to learn which layouts it takes,
    and deletes it again before returning.
*/
class AaxEffectDescription
{
public:
    AaxEffectDescription() = delete;

    /** Describes the plug-in to the host's collection. Returns AAX_SUCCESS, or
        AAX_ERROR_NULL_OBJECT (describing nothing) when the host gives no
        collection or no effect descriptor. */
    static Aax::Result getEffectDescriptions (Aax::Collection* collection);

    /** Makes the processor whose buses and layouts the description reads. */
    using ProcessorFactory = juce::AudioProcessor*(JUCE_CALLTYPE*)();

    /** The same, with the processor made by the given factory instead of
        createPluginFilter. A factory that gives no processor leaves the effect
        without components. */
    static Aax::Result getEffectDescriptions (Aax::Collection* collection, ProcessorFactory createProcessor);

    /** True when the host counts the stem format as supported: by its answer
        for that format when it answers by property, otherwise for the formats
        up to 7.1 DTS. First-order ambisonics takes the host's answer for
        second-order ambisonics, which some hosts wrongly refuse for first order
        while supporting it. */
    static bool hostSupportsStemFormat (Aax::StemFormat format, const Aax::FeatureInfo* stemFormatFeature);

    /** The JUCE channel layout of a stem format; disabled for none or an
        unknown format. */
    static juce::AudioChannelSet getChannelSetForStemFormat (Aax::StemFormat format);

    /** Asks the processor, starting from its default layout with every bus
        enabled, to take the input and then the output layout on its main buses.
        True, with the layout it ends up in, when it holds exactly that pair. */
    static bool findLayoutForMainBuses (const juce::AudioProcessor& processor,
                                        const juce::AudioChannelSet& mainInput,
                                        const juce::AudioChannelSet& mainOutput,
                                        juce::AudioProcessor::BusesLayout& fullLayout);

    /** The native or AudioSuite plug-in ID of a component: JUCE's scheme, a
        base of 'jcaa' (native) or 'jyaa' (AudioSuite) plus the input format's
        number shifted by 8 bits plus the output format's number. The numbers
        are JUCE's for the formats JUCE knows (1 = mono to 18 = third-order
        ambisonics, 0 = none) and continue from 19 for the others. */
    static std::int32_t getPluginId (Aax::StemFormat input, Aax::StemFormat output, bool forAudioSuite);

    /** The number a stem format contributes to a plug-in ID; see getPluginId. */
    static std::int32_t getPluginIdFormatNumber (Aax::StemFormat format);

    /** Field indices of the algorithm context that every component describes,
        in the order of the context's fields. */
    enum FieldIndex : std::int32_t
    {
        inputChannelsField = 0,
        outputChannelsField,
        bufferSizeField,
        bypassField,
        pluginInstanceField,
        preparedFlagField,
        meterTapBuffersField,
        sideChainBuffersField
    };

    static constexpr const char* pageTableFileName = "BrvAAXPageTable.xml";
};

} // namespace brevolta
