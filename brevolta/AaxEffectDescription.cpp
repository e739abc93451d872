/*
 * Describes the effect to an AAX host. getEffectDescriptions creates the processor while JUCE's
 * wrapper type is marked as AAX and records its names. It then tries each pair of input and output
 * stem formats, keeping a pair only when the host supports both formats and the processor accepts
 * them as its main buses. Each kept pair becomes a component whose context fields are added in one
 * fixed sequence, with two plug-in IDs derived from the pair by getPluginId. The wrapper-type
 * state is changed only for the processor's lifetime, or just around the factory call, and is
 * restored afterwards.
 */
#include "AaxEffectDescription.h"

#include <algorithm>
#include <memory>

namespace brevolta
{

namespace
{
using namespace Aax::StemFormats;

// Sizes of the algorithm context's fields, as the AAX wrapper lays them out.
constexpr std::uint32_t bypassPortBytes = sizeof (std::int32_t);
constexpr std::uint32_t pluginInstanceBytes = sizeof (void*);
constexpr std::uint32_t preparedFlagBytes = sizeof (std::int32_t);
// One pointer-sized integer per placeholder; describeComponent uses this size for both the
// meter-tap slot and the side-chain slot.
constexpr std::uint32_t placeholderBytes = sizeof (std::uintptr_t);

// Adds the speaker types in list order, so the set's channel order follows the list; an empty list
// gives an empty set.
juce::AudioChannelSet makeChannelSet (std::initializer_list<juce::AudioChannelSet::ChannelType> types)
{
    juce::AudioChannelSet set;

    for (auto type : types)
        set.addChannel (type);

    return set;
}

/** Marks JUCE's current wrapper type as AAX while the description's
    processor lives, as the AAX module itself would, and restores the
    previous type afterwards, so that a test process stays as it was. */
class ScopedAaxWrapperType
{
public:
    // The previous type is captured before it is overwritten, so the destructor restores exactly
    // what was there, even if it was already AAX.
    ScopedAaxWrapperType() : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    }

    ~ScopedAaxWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    ScopedAaxWrapperType (const ScopedAaxWrapperType&) = delete;
    ScopedAaxWrapperType& operator= (const ScopedAaxWrapperType&) = delete;

private:
    juce::AudioProcessor::WrapperType previous;
};

// The next-plugin type is set only around the factory call and reset to Undefined straight after,
// so processors created later in the process are not tagged AAX. A null factory gives a null
// processor, which getEffectDescriptions handles.
std::unique_ptr<juce::AudioProcessor>
createAaxProcessor (AaxEffectDescription::ProcessorFactory createProcessor)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    std::unique_ptr<juce::AudioProcessor> processor (createProcessor != nullptr ? createProcessor()
                                                                                : nullptr);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Every bus gets its default channel set, so the layout starts with all buses enabled; indices
// where getBus returns null are skipped, so a side can hold fewer entries than getBusCount
// reports.
juce::AudioProcessor::BusesLayout getDefaultLayoutWithAllBusesEnabled (const juce::AudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;

    for (auto isInput : {true, false})
    {
        auto& buses = isInput ? layout.inputBuses : layout.outputBuses;

        for (int i = 0; i < processor.getBusCount (isInput); ++i)
            if (auto* bus = processor.getBus (isInput, i))
                buses.add (bus->getDefaultLayout());
    }

    return layout;
}

// The fields are added in one fixed sequence: audio in, audio out, buffer length, bypass port,
// instance, prepared flag, meter placeholder, then the side-chain placeholder after the property
// map. Reordering these calls changes the context layout described to the host.
void describeComponent (Aax::ComponentDescriptor& component, Aax::StemFormat inputFormat,
                        Aax::StemFormat outputFormat)
{
    component.addAudioIn (AaxEffectDescription::inputChannelsField);
    component.addAudioOut (AaxEffectDescription::outputChannelsField);
    component.addAudioBufferLength (AaxEffectDescription::bufferSizeField);
    component.addDataInPort (AaxEffectDescription::bypassField, bypassPortBytes);

    component.addPrivateData (AaxEffectDescription::pluginInstanceField, pluginInstanceBytes);
    component.addPrivateData (AaxEffectDescription::preparedFlagField, preparedFlagBytes);

    // The processor has no meter parameters; the host allows no gap among
    // the context's fields, so a placeholder takes the meter taps' place.
    component.addPrivateData (AaxEffectDescription::meterTapBuffersField, placeholderBytes);

    auto* properties = component.newPropertyMap();
    properties->addProperty (Aax::propertyManufacturerId, JucePlugin_AAXManufacturerCode);
    properties->addProperty (Aax::propertyProductId, JucePlugin_AAXProductId);
    // Bypass and multi-mono support are the inverse of JUCE's disable flags: 1 when a flag is 0,
    // and 0 otherwise.
    properties->addProperty (Aax::propertyCanBypass, JucePlugin_AAXDisableBypass ? 0 : 1);
    properties->addProperty (Aax::propertyInputStemFormat, inputFormat);
    properties->addProperty (Aax::propertyOutputStemFormat, outputFormat);
    // The Native and AudioSuite IDs differ only in their base, so each input/output pair gets two
    // distinct IDs.
    properties->addProperty (Aax::propertyPlugInIdNative,
                             AaxEffectDescription::getPluginId (inputFormat, outputFormat, false));
    properties->addProperty (Aax::propertyPlugInIdAudioSuite,
                             AaxEffectDescription::getPluginId (inputFormat, outputFormat, true));
    properties->addProperty (Aax::propertyMultiMonoSupport, JucePlugin_AAXDisableMultiMono ? 0 : 1);

    // No side-chain bus: a placeholder keeps the context without gaps.
    component.addPrivateData (AaxEffectDescription::sideChainBuffersField, placeholderBytes);

    // The property map, carrying the formats and IDs, is attached to the native process procedure
    // only after all the fields above are in place.
    component.addProcessProcNative (properties);
}

// A side with no buses is tried once, with the format none. For example, a processor without input
// buses makes one pass with input none over every output format.
void describeComponents (Aax::EffectDescriptor& descriptor, const juce::AudioProcessor& processor,
                         const Aax::FeatureInfo* stemFormatFeature)
{
    const auto numInputFormats = processor.getBusCount (true) > 0 ? (int)Aax::allStemFormats.size() : 0;
    const auto numOutputFormats = processor.getBusCount (false) > 0 ? (int)Aax::allStemFormats.size() : 0;

    // std::max with 1 keeps a single pass when a side has no formats, so processors that only take
    // input or only give output still get components.
    for (int inIndex = 0; inIndex < std::max (numInputFormats, 1); ++inIndex)
    {
        const auto inputFormat = numInputFormats > 0 ? Aax::allStemFormats[(size_t)inIndex].format : none;
        const auto inputLayout = AaxEffectDescription::getChannelSetForStemFormat (inputFormat);

        for (int outIndex = 0; outIndex < std::max (numOutputFormats, 1); ++outIndex)
        {
            const auto outputFormat =
                numOutputFormats > 0 ? Aax::allStemFormats[(size_t)outIndex].format : none;
            const auto outputLayout = AaxEffectDescription::getChannelSetForStemFormat (outputFormat);

            // Pairs the host cannot run are skipped before the processor is asked about them.
            if (!AaxEffectDescription::hostSupportsStemFormat (inputFormat, stemFormatFeature) ||
                !AaxEffectDescription::hostSupportsStemFormat (outputFormat, stemFormatFeature))
                continue;

            juce::AudioProcessor::BusesLayout fullLayout;

            // Only the verdict is used here; the full layout that was found is discarded.
            if (!AaxEffectDescription::findLayoutForMainBuses (processor, inputLayout, outputLayout,
                                                               fullLayout))
                continue;

            // If the host returns no component descriptor, that pair is skipped without an error.
            if (auto* component = descriptor.newComponentDescriptor())
            {
                describeComponent (*component, inputFormat, outputFormat);
                descriptor.addComponent (component);
            }
        }
    }
}
} // namespace

// Describes the plug-in's own processor; the overload below accepts any factory, null included.
Aax::Result AaxEffectDescription::getEffectDescriptions (Aax::Collection* collection)
{
    return getEffectDescriptions (collection, &createPluginFilter);
}

Aax::Result AaxEffectDescription::getEffectDescriptions (Aax::Collection* collection,
                                                         ProcessorFactory createProcessor)
{
    // With no collection, nothing is described and no processor is created.
    if (collection == nullptr)
        return Aax::AAX_ERROR_NULL_OBJECT;

    // The GUI initialiser lives until the function returns, so it covers both the creation and the
    // destruction of the processor.
    const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    const auto* stemFormatFeature = collection->acquireStemFormatFeatureInfo();

    auto* descriptor = collection->newDescriptor();

    if (descriptor == nullptr)
        return Aax::AAX_ERROR_NULL_OBJECT;

    {
        // The processor is declared after the scope guard, so it is destroyed first, while the
        // wrapper type is still AAX; the guard then restores the previous type before the effect
        // is added.
        const ScopedAaxWrapperType wrapperType;
        const auto processor = createAaxProcessor (createProcessor);

        // The plug-in name is inserted first, and duplicates are removed case-sensitively, with
        // the first occurrence kept. The name therefore appears once, ahead of the alternate
        // names.
        auto names = processor != nullptr ? processor->getAlternateDisplayNames() : juce::StringArray();
        names.insert (0, JucePlugin_Name);
        names.removeDuplicates (false);

        for (const auto& name : names)
            descriptor->addName (name.toRawUTF8());

        descriptor->addCategory (Aax::plugInCategoryEffect);
        descriptor->addResourceInfo (Aax::ResourceType::pageTable, pageTableFileName);
        descriptor->addProcPtr (Aax::ProcPtrId::createEffectGui);
        descriptor->addProcPtr (Aax::ProcPtrId::createEffectParameters);

        // Without a processor there are no layouts to offer; the effect is then
        // described without components rather than not at all.
        if (processor != nullptr)
            describeComponents (*descriptor, *processor, stemFormatFeature);
    }

    // The effect is added whether or not any component was described.
    collection->addEffect (JUCE_STRINGIFY (JucePlugin_AAXIdentifier), descriptor);
    collection->setManufacturerName (JucePlugin_Manufacturer);
    collection->addPackageName (JucePlugin_Desc);
    collection->addPackageName (JucePlugin_Name);
    collection->setPackageVersion (JucePlugin_VersionCode);

    return Aax::AAX_SUCCESS;
}

// The host is asked only when it reports support by property and actually has an answer for the
// format; every other case falls through to the index test below.
bool AaxEffectDescription::hostSupportsStemFormat (Aax::StemFormat format,
                                                   const Aax::FeatureInfo* stemFormatFeature)
{
    if (stemFormatFeature != nullptr)
    {
        Aax::SupportLevel level{};

        if (stemFormatFeature->getSupportLevel (level) == Aax::AAX_SUCCESS &&
            level == Aax::SupportLevel::byProperty)
        {
            if (const auto* properties = stemFormatFeature->getProperties())
            {
                // First-order ambisonics is looked up under the second-order key, so both formats
                // share the host's answer.
                const auto asked = format == ambisonics1 ? ambisonics2 : format;

                if (const auto answer = properties->getProperty (asked))
                    return *answer == static_cast<std::int32_t> (Aax::SupportLevel::supported);
            }
        }
    }

    // Covers a missing feature, another support level, missing properties and an unanswered
    // format: a format counts as supported when its index is at most
    // lastIndexSupportedWithoutHostAnswer.
    return Aax::getStemFormatIndex (format) <= lastIndexSupportedWithoutHostAnswer;
}

// none and any format not listed fall to the default case and map to a disabled set; every other
// format maps to its speaker arrangement.
juce::AudioChannelSet AaxEffectDescription::getChannelSetForStemFormat (Aax::StemFormat format)
{
    using Set = juce::AudioChannelSet;

    switch (format)
    {
    case mono:
        return Set::mono();
    case stereo:
        return Set::stereo();
    case lcr:
        return Set::createLCR();
    case lcrs:
        return Set::createLCRS();
    case quad:
        return Set::quadraphonic();
    case surround5_0:
        return Set::create5point0();
    case surround5_1:
        return Set::create5point1();
    case surround6_0:
        return Set::create6point0();
    case surround6_1:
        return Set::create6point1();
    case sdds7_0:
        return Set::create7point0SDDS();
    case sdds7_1:
        return Set::create7point1SDDS();
    case dts7_0:
        return Set::create7point0();
    case dts7_1:
        return Set::create7point1();
    case surround7_0_2:
        return Set::create7point0point2();
    case surround7_1_2:
        return Set::create7point1point2();
    case ambisonics1:
        return Set::ambisonic (1);
    case ambisonics2:
        return Set::ambisonic (2);
    case ambisonics3:
        return Set::ambisonic (3);
    case surround5_1_2:
        return Set::create5point1point2();
    case surround5_1_4:
        return Set::create5point1point4();
    case surround7_0_4:
        return Set::create7point0point4();
    case surround7_1_4:
        return Set::create7point1point4();
    case surround7_1_6:
        return Set::create7point1point6();
    case surround9_1_6:
        return Set::create9point1point6();
    case ambisonics4:
        return Set::ambisonic (4);
    case ambisonics5:
        return Set::ambisonic (5);

    // Layouts JUCE has no factory for are built from their speakers.
    case surround5_0_2:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround,
                                Set::topSideLeft, Set::topSideRight});
    case surround5_0_4:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround,
                                Set::topFrontLeft, Set::topFrontRight, Set::topRearLeft, Set::topRearRight});
    case surround7_0_6:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::leftSurroundSide,
                                Set::rightSurroundSide, Set::leftSurroundRear, Set::rightSurroundRear,
                                Set::topFrontLeft, Set::topFrontRight, Set::topSideLeft, Set::topSideRight,
                                Set::topRearLeft, Set::topRearRight});
    case surround9_0_4:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::leftSurroundSide,
                                Set::rightSurroundSide, Set::leftSurroundRear, Set::rightSurroundRear,
                                Set::wideLeft, Set::wideRight, Set::topFrontLeft, Set::topFrontRight,
                                Set::topRearLeft, Set::topRearRight});
    case surround9_1_4:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::LFE, Set::leftSurroundSide,
                                Set::rightSurroundSide, Set::leftSurroundRear, Set::rightSurroundRear,
                                Set::wideLeft, Set::wideRight, Set::topFrontLeft, Set::topFrontRight,
                                Set::topRearLeft, Set::topRearRight});
    case surround9_0_6:
        return makeChannelSet ({Set::left, Set::right, Set::centre, Set::leftSurroundSide,
                                Set::rightSurroundSide, Set::leftSurroundRear, Set::rightSurroundRear,
                                Set::wideLeft, Set::wideRight, Set::topFrontLeft, Set::topFrontRight,
                                Set::topSideLeft, Set::topSideRight, Set::topRearLeft, Set::topRearRight});

    // JUCE has ambisonic channel types up to fifth order only.
    case ambisonics6:
        // An order-n ambisonic set has (n+1)^2 channels: 49 for sixth order and 64 for seventh.
        // These channels are discrete, so they carry no ambisonic channel types.
        return Set::discreteChannels (49);
    case ambisonics7:
        return Set::discreteChannels (64);

    default:
        return Set::disabled();
    }
}

// Starts with all buses enabled and asks the main input and main output buses to adopt the
// requested sets. It then rechecks both mains, disables every auxiliary bus and checks the whole
// layout once more. fullLayout is written only when every step succeeds.
bool AaxEffectDescription::findLayoutForMainBuses (const juce::AudioProcessor& processor,
                                                   const juce::AudioChannelSet& mainInput,
                                                   const juce::AudioChannelSet& mainOutput,
                                                   juce::AudioProcessor::BusesLayout& fullLayout)
{
    auto layout = getDefaultLayoutWithAllBusesEnabled (processor);

    if (!processor.checkBusesLayoutSupported (layout))
        return false;

    // isLayoutSupported receives the layout and may rewrite other buses in it to fit the requested
    // set, which is why the mains are compared again afterwards.
    if (auto* bus = processor.getBus (true, 0))
        if (!bus->isLayoutSupported (mainInput, &layout))
            return false;

    if (auto* bus = processor.getBus (false, 0))
        if (!bus->isLayoutSupported (mainOutput, &layout))
            return false;

    // Taking the output layout may have changed the input again.
    if (processor.getBusCount (true) > 0 && layout.inputBuses.getReference (0) != mainInput)
        return false;

    if (processor.getBusCount (false) > 0 && layout.outputBuses.getReference (0) != mainOutput)
        return false;

    // Auxiliary buses are disabled so the component offers only the main pair; the final check
    // rejects processors that cannot run with them disabled.
    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (!processor.checkBusesLayoutSupported (layout))
        return false;

    fullLayout = layout;
    return true;
}

// A format's number is its position in the table, so none is 0, mono 1 and stereo 2. A format
// missing from the table also gives 0, the same as none.
std::int32_t AaxEffectDescription::getPluginIdFormatNumber (Aax::StemFormat format)
{
    // JUCE's numbers, in JUCE's order, then ours for the formats JUCE lacks.
    static constexpr Aax::StemFormat numbered[]{
        none,          mono,          stereo,        lcr,           lcrs,          quad,
        surround5_0,   surround5_1,   surround6_0,   surround6_1,   dts7_0,        dts7_1,
        sdds7_0,       sdds7_1,       surround7_0_2, surround7_1_2, ambisonics1,   ambisonics2,
        ambisonics3,   surround5_0_2, surround5_1_2, surround5_0_4, surround5_1_4, surround7_0_4,
        surround7_1_4, surround7_0_6, surround7_1_6, surround9_0_4, surround9_1_4, surround9_0_6,
        surround9_1_6, ambisonics4,   ambisonics5,   ambisonics6,   ambisonics7};

    const auto found = std::find (std::begin (numbered), std::end (numbered), format);
    return found != std::end (numbered) ? static_cast<std::int32_t> (found - std::begin (numbered)) : 0;
}

// The input number is shifted one byte left and ORed with the output number. For example, stereo
// in (2) and mono out (1) gives base plus 0x0201. Numbers reach 34, below 256, so the two fields
// never overlap.
std::int32_t AaxEffectDescription::getPluginId (Aax::StemFormat input, Aax::StemFormat output,
                                                bool forAudioSuite)
{
    const std::int32_t base = forAudioSuite ? 0x6a796161  // 'jyaa'
                                            : 0x6a636161; // 'jcaa'

    return base + ((getPluginIdFormatNumber (input) << 8) | getPluginIdFormatNumber (output));
}

} // namespace brevolta
