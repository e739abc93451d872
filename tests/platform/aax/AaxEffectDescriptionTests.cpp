/*
 * Checks the AAX effect description that AaxEffectDescription::getEffectDescriptions writes into
 * an Aax::Collection made with a given host behaviour. The collection receives one effect whose
 * components each pair an input and an output stem format. DescribedEffect runs the description
 * once and reads those pairs back. Which pairs appear depends on the host's answers
 * (hostSupportsStemFormat), on equal channel counts, and on the layouts the processor accepts
 * (findLayoutForMainBuses). Each component's fields, properties and plug-in IDs (getPluginId) are
 * checked. The last tests pass their own processor factories to check how the processor is built,
 * output-only processors and having no processor.
 */
#include "AaxEffectDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace brevolta;

namespace
{
using namespace Aax::StemFormats;
using FormatPair = std::pair<Aax::StemFormat, Aax::StemFormat>;

// Packs four characters big-endian, first character in the top byte, so "jccc" becomes 0x6a636363.
// Going through unsigned char keeps bytes above 0x7f from sign-extending into the higher bits.
constexpr std::int32_t fourCharCode (const char (&code)[5])
{
    return (std::int32_t) (
        ((std::uint32_t) (unsigned char)code[0] << 24) | ((std::uint32_t) (unsigned char)code[1] << 16) |
        ((std::uint32_t) (unsigned char)code[2] << 8) | (std::uint32_t) (unsigned char)code[3]);
}

// The property map stores int32 values, so the support level is stored as its underlying number.
std::int32_t supportValue (Aax::SupportLevel level)
{
    return static_cast<std::int32_t> (level);
}

// Builds a host at the byProperty level that answers only for the formats in the map. Any other
// format is left unanswered, which hostSupportsStemFormat treats differently from a refusal.
Aax::FeatureInfo hostAnsweringByProperty (const std::map<Aax::StemFormat, Aax::SupportLevel>& answers)
{
    Aax::PropertyMap properties;

    for (const auto& [format, level] : answers)
        properties.addProperty (format, supportValue (level));

    return Aax::FeatureInfo (Aax::SupportLevel::byProperty, properties);
}

// Answers supported for every entry of Aax::allStemFormats, so only channel counts and the
// processor limit the pairs offered.
Aax::FeatureInfo hostSupportingEveryFormat()
{
    std::map<Aax::StemFormat, Aax::SupportLevel> answers;

    for (const auto& entry : Aax::allStemFormats)
        answers[entry.format] = Aax::SupportLevel::supported;

    return hostAnsweringByProperty (answers);
}

/** Describes the plug-in to a host with the given behaviour and keeps what it
    was offered. */
class DescribedEffect
{
public:
    // collection is declared before result, so it is built before getEffectDescriptions is handed
    // its address. Swapping the two fields would describe into a collection not yet constructed.
    explicit DescribedEffect (Aax::Collection::HostBehaviour host = {})
        : collection (std::move (host)), result (AaxEffectDescription::getEffectDescriptions (&collection))
    {
    }

    // The check is a non-fatal EXPECT because an ASSERT cannot be used in a function that returns
    // a reference.
    const Aax::EffectDescriptor& effect() const
    {
        EXPECT_EQ (collection.getEffects().size(), 1u);
        return *collection.getEffects().front().descriptor;
    }

    const std::vector<const Aax::ComponentDescriptor*>& components() const
    {
        return effect().getComponents();
    }

    // A missing stem-format property reads as none. A component without process properties is
    // reported and read as {none, none}, so the caller still gets a pair to compare.
    static FormatPair formatsOf (const Aax::ComponentDescriptor& component)
    {
        const auto* properties = component.getProcessProperties();
        EXPECT_NE (properties, nullptr);

        if (properties == nullptr)
            return {none, none};

        return {properties->getProperty (Aax::propertyInputStemFormat).value_or (none),
                properties->getProperty (Aax::propertyOutputStemFormat).value_or (none)};
    }

    // Keeps the components' own order; the order test below relies on this.
    std::vector<FormatPair> offeredPairs() const
    {
        std::vector<FormatPair> pairs;

        for (const auto* component : components())
            pairs.push_back (formatsOf (*component));

        return pairs;
    }

    Aax::Collection collection;
    Aax::Result result;
};

// Every ordered pair, each format with itself included, so n formats give n² pairs: {lcrs, quad}
// gives four.
std::vector<FormatPair> everyPairAmong (std::initializer_list<Aax::StemFormat> formats)
{
    std::vector<FormatPair> pairs;

    for (auto in : formats)
        for (auto out : formats)
            pairs.emplace_back (in, out);

    return pairs;
}

// Sorts by value, so comparisons with an expected list ignore the order the components were
// offered in.
std::vector<FormatPair> sorted (std::vector<FormatPair> pairs)
{
    std::sort (pairs.begin(), pairs.end());
    return pairs;
}
} // namespace

//==============================================================================
TEST (AaxEffectDescription, AHostWithoutStemFormatInformationIsOffered25ComponentsOfTheFirstThirteenFormats)
{
    // Each group holds the first thirteen formats of one channel count: 1+1+1+1+4+4+9+4 = 25
    // pairs.
    const DescribedEffect described;
    ASSERT_EQ (described.result, Aax::AAX_SUCCESS);

    std::vector<FormatPair> expected;

    for (auto groups : {everyPairAmong ({mono}), everyPairAmong ({stereo}), everyPairAmong ({lcr}),
                        everyPairAmong ({surround5_0}), everyPairAmong ({lcrs, quad}),
                        everyPairAmong ({surround5_1, surround6_0}),
                        everyPairAmong ({surround6_1, sdds7_0, dts7_0}), everyPairAmong ({sdds7_1, dts7_1})})
        expected.insert (expected.end(), groups.begin(), groups.end());

    ASSERT_EQ (expected.size(), 25u);
    EXPECT_EQ (sorted (described.offeredPairs()), sorted (expected));
}

TEST (AaxEffectDescription, AHostSupportingEveryFormatIsOfferedAll74PairsOfEqualChannelCount)
{
    // Groups by channel count across all formats: a group of k formats adds k² pairs, which sum to
    // 74 here. 5.0 stands alone because it has five channels, not four.
    const DescribedEffect described ({hostSupportingEveryFormat(), true});
    ASSERT_EQ (described.result, Aax::AAX_SUCCESS);

    std::vector<FormatPair> expected;

    for (auto groups : {everyPairAmong ({mono}),
                        everyPairAmong ({stereo}),
                        everyPairAmong ({lcr}),
                        everyPairAmong ({lcrs, quad, ambisonics1}),
                        everyPairAmong ({surround5_0}),
                        everyPairAmong ({surround5_1, surround6_0}),
                        everyPairAmong ({surround6_1, sdds7_0, dts7_0, surround5_0_2}),
                        everyPairAmong ({sdds7_1, dts7_1, surround5_1_2}),
                        everyPairAmong ({surround7_0_2, ambisonics2, surround5_0_4}),
                        everyPairAmong ({surround7_1_2, surround5_1_4}),
                        everyPairAmong ({surround7_0_4}),
                        everyPairAmong ({surround7_1_4}),
                        everyPairAmong ({surround7_0_6, surround9_0_4}),
                        everyPairAmong ({surround7_1_6, surround9_1_4}),
                        everyPairAmong ({surround9_0_6}),
                        everyPairAmong ({ambisonics3, surround9_1_6}),
                        everyPairAmong ({ambisonics4}),
                        everyPairAmong ({ambisonics5}),
                        everyPairAmong ({ambisonics6}),
                        everyPairAmong ({ambisonics7})})
        expected.insert (expected.end(), groups.begin(), groups.end());

    ASSERT_EQ (expected.size(), 74u);
    EXPECT_EQ (sorted (described.offeredPairs()), sorted (expected));
}

// position is a format's index in Aax::allStemFormats. Pairs must rise by input index, then by
// output index. is_sorted with a strict less-than also accepts equal neighbours.
TEST (AaxEffectDescription, ComponentsFollowTheFormatOrderInputFirst)
{
    const DescribedEffect described;
    const auto pairs = described.offeredPairs();
    ASSERT_EQ (pairs.size(), 25u);

    auto position = [] (Aax::StemFormat format)
    {
        return std::find_if (Aax::allStemFormats.begin(), Aax::allStemFormats.end(),
                             [format] (const auto& e) { return e.format == format; }) -
               Aax::allStemFormats.begin();
    };

    EXPECT_TRUE (std::is_sorted (pairs.begin(), pairs.end(),
                                 [&] (const FormatPair& a, const FormatPair& b)
                                 {
                                     return std::make_pair (position (a.first), position (a.second)) <
                                            std::make_pair (position (b.first), position (b.second));
                                 }));
}

// Runs for both a silent host and one that supports everything. The mono-to-stereo count is
// checked separately as the plainest case of unequal channel counts.
TEST (AaxEffectDescription, NoComponentPairsFormatsOfDifferentChannelCounts)
{
    for (const auto& host : {Aax::Collection::HostBehaviour{},
                             Aax::Collection::HostBehaviour{hostSupportingEveryFormat(), true}})
    {
        const DescribedEffect described (host);
        ASSERT_FALSE (described.components().empty());

        for (const auto& [in, out] : described.offeredPairs())
        {
            SCOPED_TRACE (testing::Message() << std::hex << in << " -> " << out);
            EXPECT_EQ (Aax::getStemFormatChannelCount (in), Aax::getStemFormatChannelCount (out));
        }

        const auto pairs = described.offeredPairs();
        EXPECT_EQ (std::count (pairs.begin(), pairs.end(), FormatPair{mono, stereo}), 0);
    }
}

TEST (AaxEffectDescription,
      AHostAnsweringForSomeFormatsIsOfferedOnlyThoseAndFirstOrderAmbisonicsFollowsSecondOrder)
{
    // Stereo and second-order ambisonics supported, mono and first-order
    // ambisonics refused; the rest unanswered, so the first thirteen count.
    const DescribedEffect described ({hostAnsweringByProperty ({{stereo, Aax::SupportLevel::supported},
                                                                {ambisonics2, Aax::SupportLevel::supported},
                                                                {ambisonics1, Aax::SupportLevel::unsupported},
                                                                {mono, Aax::SupportLevel::unsupported},
                                                                {quad, Aax::SupportLevel::unsupported}}),
                                      true});

    // offered searches the unsorted list, so the result does not depend on component order.
    const auto pairs = described.offeredPairs();
    auto offered = [&] (Aax::StemFormat in, Aax::StemFormat out) {
        return std::find (pairs.begin(), pairs.end(), FormatPair{in, out}) != pairs.end();
    };

    EXPECT_TRUE (offered (stereo, stereo));
    EXPECT_TRUE (offered (ambisonics2, ambisonics2));
    // First-order ambisonics is refused by the host, yet it is offered because it follows the
    // supported answer for second order. Being four channels, it pairs with LCRS, while quad is
    // refused.
    EXPECT_TRUE (offered (ambisonics1, ambisonics1));
    EXPECT_TRUE (offered (ambisonics1, lcrs));
    EXPECT_TRUE (offered (surround5_1, surround6_0));
    EXPECT_FALSE (offered (mono, mono));
    EXPECT_FALSE (offered (quad, quad));
    // 7.0.4 is unanswered and lies beyond the first thirteen formats, so it is not offered.
    EXPECT_FALSE (offered (surround7_0_4, surround7_0_4));
    // The 25 of a silent host, less mono's pair and quad's three, plus first-order
    // ambisonics with itself and LCRS (three) and second order with itself.
    EXPECT_EQ (pairs.size(), 25u - 1u - 3u + 3u + 1u);
}

TEST (AaxEffectDescription, HostSupportFollowsTheHostsAnswerOrFallsBackToTheFirstThirteenFormats)
{
    struct Case
    {
        const char* description;
        std::optional<Aax::FeatureInfo> feature;
        Aax::StemFormat format;
        bool expected;
    };

    const auto byProperty = [] (Aax::StemFormat format, Aax::SupportLevel level) {
        return hostAnsweringByProperty ({{format, level}});
    };

    // A missing feature is passed as a null pointer below. Only a byProperty level with a property
    // for the format decides it. An unanswered format, a level other than byProperty, or
    // byProperty without properties falls back to membership in the first thirteen: mono yes,
    // 7.1.2 no.
    const Case cases[]{
        {"no information, 7.1 DTS", std::nullopt, dts7_1, true},
        {"no information, 7.0.2", std::nullopt, surround7_0_2, false},
        {"no information, first-order ambi", std::nullopt, ambisonics1, false},
        {"answered supported", byProperty (surround9_1_6, Aax::SupportLevel::supported), surround9_1_6, true},
        {"answered unsupported", byProperty (stereo, Aax::SupportLevel::unsupported), stereo, false},
        {"not answered for this format", byProperty (stereo, Aax::SupportLevel::unsupported), mono, true},
        {"not answered beyond the first 13", byProperty (stereo, Aax::SupportLevel::supported), surround7_1_2,
         false},
        {"first order takes second's answer", byProperty (ambisonics2, Aax::SupportLevel::supported),
         ambisonics1, true},
        {"first order ignores its own answer",
         hostAnsweringByProperty (
             {{ambisonics1, Aax::SupportLevel::supported}, {ambisonics2, Aax::SupportLevel::unsupported}}),
         ambisonics1, false},
        {"level not by property", Aax::FeatureInfo (Aax::SupportLevel::supported, std::nullopt),
         surround7_1_2, false},
        {"by property without properties", Aax::FeatureInfo (Aax::SupportLevel::byProperty, std::nullopt),
         mono, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // A null optional becomes nullptr, so the "no information" cases exercise the null-feature
        // path.
        EXPECT_EQ (AaxEffectDescription::hostSupportsStemFormat (c.format, c.feature ? &*c.feature : nullptr),
                   c.expected);
    }
}

//==============================================================================
TEST (AaxEffectDescription, EveryComponentDescribesItsFieldsInTheContextsOrder)
{
    const DescribedEffect described;
    ASSERT_FALSE (described.components().empty());

    using K = Aax::FieldKind;
    // Field indices run 0 to 7 with no gaps, in this order. The audio fields have a size of 0, and
    // the rest give their byte sizes.
    const std::vector<std::tuple<K, std::int32_t, std::uint32_t>> expected{
        {K::audioIn, 0, 0},           {K::audioOut, 1, 0},
        {K::audioBufferLength, 2, 0}, {K::dataInPort, 3, 4}, // bypass
        {K::privateData, 4, 8},                              // the plug-in instance
        {K::privateData, 5, 4},                              // prepared flag
        {K::privateData, 6, 8},                              // in place of meter taps
        {K::privateData, 7, 8},                              // in place of a side chain
    };

    for (const auto* component : described.components())
    {
        std::vector<std::tuple<K, std::int32_t, std::uint32_t>> fields;

        for (const auto& f : component->getFields())
            fields.emplace_back (f.kind, f.fieldIndex, f.sizeBytes);

        // Compared as a whole vector, so a field out of order or an extra field fails just as a
        // wrong size does.
        EXPECT_EQ (fields, expected);
    }
}

TEST (AaxEffectDescription, EveryComponentPublishesItsPropertiesInOrder)
{
    // Uses the full-support host so all 74 components, and so every format's ID, are checked.
    const DescribedEffect described ({hostSupportingEveryFormat(), true});
    ASSERT_EQ (described.components().size(), 74u);

    for (const auto* component : described.components())
    {
        const auto [in, out] = DescribedEffect::formatsOf (*component);
        SCOPED_TRACE (testing::Message() << std::hex << in << " -> " << out);

        const std::vector<Aax::PropertyMap::Entry> expected{
            {Aax::propertyManufacturerId, fourCharCode ("Qvrn")},
            {Aax::propertyProductId, fourCharCode ("QVBr")},
            {Aax::propertyCanBypass, 1},
            {Aax::propertyInputStemFormat, in},
            {Aax::propertyOutputStemFormat, out},
            {Aax::propertyPlugInIdNative, AaxEffectDescription::getPluginId (in, out, false)},
            {Aax::propertyPlugInIdAudioSuite, AaxEffectDescription::getPluginId (in, out, true)},
            {Aax::propertyMultiMonoSupport, 1},
        };

        // getEntries is compared as an ordered vector, so the properties must be published in
        // exactly this order.
        EXPECT_EQ (component->getProcessProperties()->getEntries(), expected);
    }
}

TEST (AaxEffectDescription, PluginIdsAreJucesBasesPlusTheFormatNumbers)
{
    struct Case
    {
        Aax::StemFormat in, out;
        std::int32_t native, audioSuite;
    };

    // Native IDs are 0x6a636161 and AudioSuite IDs 0x6a796161, plus (input number << 8) + output
    // number. Mono-to-mono "jcbb" is the base plus 0x0101, stereo "jccc" the base plus 0x0202, and
    // 5.1 to 6.0 adds 0x0708.
    const Case cases[]{
        {stereo, stereo, fourCharCode ("jccc"), fourCharCode ("jycc")},
        {mono, mono, fourCharCode ("jcbb"), fourCharCode ("jybb")},
        {surround5_1, surround6_0, 0x6a636161 + 0x0708, 0x6a796161 + 0x0708},
        {dts7_0, sdds7_0, 0x6a636161 + 0x0a0c, 0x6a796161 + 0x0a0c},
        {ambisonics1, quad, 0x6a636161 + 0x1005, 0x6a796161 + 0x1005},
        {ambisonics3, surround9_1_6, 0x6a636161 + 0x121e, 0x6a796161 + 0x121e},
        {surround5_0_2, surround6_1, 0x6a636161 + 0x1309, 0x6a796161 + 0x1309},
        {ambisonics7, ambisonics7, 0x6a636161 + 0x2222, 0x6a796161 + 0x2222},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::hex << c.in << " -> " << c.out);
        EXPECT_EQ (AaxEffectDescription::getPluginId (c.in, c.out, false), c.native);
        EXPECT_EQ (AaxEffectDescription::getPluginId (c.in, c.out, true), c.audioSuite);
    }
}

TEST (AaxEffectDescription, PluginIdsAreTheProcessorsOwnForEveryFormatPairJuceKnows)
{
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);

    // The eighteen formats JUCE has channel sets for. Each pair's IDs must equal what the real
    // processor reports for the matching main-bus layout.
    const Aax::StemFormat juceFormats[]{mono,        stereo,      lcr,         lcrs,          quad,
                                        surround5_0, surround5_1, surround6_0, surround6_1,   sdds7_0,
                                        sdds7_1,     dts7_0,      dts7_1,      surround7_0_2, surround7_1_2,
                                        ambisonics1, ambisonics2, ambisonics3};

    for (auto in : juceFormats)
    {
        for (auto out : juceFormats)
        {
            SCOPED_TRACE (testing::Message() << std::hex << in << " -> " << out);
            const auto inSet = AaxEffectDescription::getChannelSetForStemFormat (in);
            const auto outSet = AaxEffectDescription::getChannelSetForStemFormat (out);

            EXPECT_EQ (AaxEffectDescription::getPluginId (in, out, false),
                       processor->getAAXPluginIDForMainBusConfig (inSet, outSet, false));
            EXPECT_EQ (AaxEffectDescription::getPluginId (in, out, true),
                       processor->getAAXPluginIDForMainBusConfig (inSet, outSet, true));
        }
    }
}

TEST (AaxEffectDescription, EveryOfferedPluginIdIsUnique)
{
    const DescribedEffect described ({hostSupportingEveryFormat(), true});
    ASSERT_EQ (described.components().size(), 74u);

    std::set<std::int32_t> ids;

    for (const auto* component : described.components())
    {
        const auto* properties = component->getProcessProperties();
        ids.insert (*properties->getProperty (Aax::propertyPlugInIdNative));
        ids.insert (*properties->getProperty (Aax::propertyPlugInIdAudioSuite));
    }

    // 74 components with two IDs each gives 148 values, all of them distinct.
    EXPECT_EQ (ids.size(), 2u * 74u);
}

TEST (AaxEffectDescription, EveryFormatNumberIsDistinctSoEveryPairHasItsOwnId)
{
    std::set<std::int32_t> numbers{AaxEffectDescription::getPluginIdFormatNumber (none)};

    for (const auto& entry : Aax::allStemFormats)
        numbers.insert (AaxEffectDescription::getPluginIdFormatNumber (entry.format));

    // none is counted too, so every allStemFormats entry and none need distinct numbers.
    EXPECT_EQ (numbers.size(), Aax::allStemFormats.size() + 1);
    // The ID packs the input number in one byte and the output number in the next, as in 0x2222
    // for ambisonics7 to itself, so every number must stay below 256.
    EXPECT_LT (*numbers.rbegin(), 256); // one byte per direction in the ID
}

TEST (AaxEffectDescription, EveryStemFormatMapsToItsOwnLayoutWithItsChannelCount)
{
    std::vector<juce::AudioChannelSet> sets;

    for (const auto& entry : Aax::allStemFormats)
    {
        SCOPED_TRACE (std::string (entry.name));
        const auto set = AaxEffectDescription::getChannelSetForStemFormat (entry.format);
        EXPECT_EQ (set.size(), Aax::getStemFormatChannelCount (entry.format));
        // Each set is compared with those before it, so two formats sharing a layout would fail
        // here.
        EXPECT_EQ (std::count (sets.begin(), sets.end(), set), 0);
        sets.push_back (set);
    }

    EXPECT_EQ (AaxEffectDescription::getChannelSetForStemFormat (none), juce::AudioChannelSet::disabled());
}

TEST (AaxEffectDescription, TheProcessorTakesAPairOfEqualChannelCountsAndRefusesOthers)
{
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);

    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool accepted;
    };

    const Case cases[]{
        {Set::mono(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::create5point1(), Set::create6point0(), true},
        {Set::ambisonic (1), Set::quadraphonic(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create7point1(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        // The layout is read only when accepted. Different layouts of one channel count (5.1 to
        // 6.0, first-order ambisonics to quad) are taken, and differing counts are refused.
        ASSERT_EQ (AaxEffectDescription::findLayoutForMainBuses (*processor, c.in, c.out, layout),
                   c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (layout.getMainInputChannelSet(), c.in);
            EXPECT_EQ (layout.getMainOutputChannelSet(), c.out);
        }
    }
}

//==============================================================================
TEST (AaxEffectDescription, TheEffectCarriesThePlugInsIdentity)
{
    const DescribedEffect described;
    ASSERT_EQ (described.result, Aax::AAX_SUCCESS);

    ASSERT_EQ (described.collection.getEffects().size(), 1u);
    EXPECT_EQ (described.collection.getEffects().front().id, "com.quorvane.brevolta");
    EXPECT_EQ (described.collection.getManufacturerName(), "Quorvane");
    EXPECT_EQ (described.collection.getPackageNames(), (std::vector<std::string>{"Brevoltanix", "Brevolta"}));
    EXPECT_EQ (described.collection.getPackageVersion(), 0x00010002u);

    const auto& effect = described.effect();
    EXPECT_EQ (effect.getNames(), std::vector<std::string>{"Brevolta"});
    EXPECT_EQ (effect.getCategories(), std::vector<std::uint32_t>{0x00002000u});
    ASSERT_EQ (effect.getResources().size(), 1u);
    EXPECT_EQ (effect.getResources().front().type, Aax::ResourceType::pageTable);
    EXPECT_EQ (effect.getResources().front().fileName, "BrvAAXPageTable.xml");
    EXPECT_EQ (effect.getProcPtrs(), (std::vector<Aax::ProcPtrId>{Aax::ProcPtrId::createEffectGui,
                                                                  Aax::ProcPtrId::createEffectParameters}));
}

// The false second member together with nullopt gives the case named in the test. The call must
// fail with -20004, the value of AAX_ERROR_NULL_OBJECT, and leave every part of the collection
// empty or zero. A null collection pointer gives the same error.
TEST (AaxEffectDescription, AHostGivingNoDescriptorGetsNullObjectAndNothingIsDescribed)
{
    Aax::Collection collection ({std::nullopt, false});

    EXPECT_EQ (AaxEffectDescription::getEffectDescriptions (&collection), -20004);
    EXPECT_EQ (Aax::AAX_ERROR_NULL_OBJECT, -20004);
    EXPECT_TRUE (collection.getEffects().empty());
    EXPECT_TRUE (collection.getManufacturerName().empty());
    EXPECT_TRUE (collection.getPackageNames().empty());
    EXPECT_EQ (collection.getPackageVersion(), 0u);

    EXPECT_EQ (AaxEffectDescription::getEffectDescriptions (nullptr), Aax::AAX_ERROR_NULL_OBJECT);
}

TEST (AaxEffectDescription, DescribingLeavesJucesWrapperTypeAsItWas)
{
    auto& current = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    const auto saved = current;
    // Sets a known non-AAX value first, so the check shows the describing call restored whatever
    // it found.
    current = juce::AudioProcessor::wrapperType_VST3;

    const DescribedEffect described;

    EXPECT_EQ (current, juce::AudioProcessor::wrapperType_VST3);
    // Puts back the value from before the test, so later tests in the binary see the original
    // wrapper type.
    current = saved;
}

//==============================================================================
namespace
{
/** A stereo processor, with or without an input bus, that accepts the layouts
    its rule allows. */
class LayoutRuleProcessor : public juce::AudioProcessor
{
public:
    using Rule = bool (*) (const BusesLayout&);

    // The rule is a plain function pointer, so the captureless lambdas below convert to it.
    // Without an input bus, the processor has only a stereo output.
    LayoutRuleProcessor (bool hasInputBus, Rule acceptsLayout)
        : juce::AudioProcessor (
              hasInputBus ? BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          : BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          rule (acceptsLayout)
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "Brevolta"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    // All layout decisions come from the rule. Every other override is an empty stub.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return rule (layout); }

private:
    Rule rule;
};

// A factory that makes no processor, for the case where the effect is described without
// components.
juce::AudioProcessor* JUCE_CALLTYPE createNoProcessor()
{
    return nullptr;
}

// Accepts only mono to mono or stereo to stereo, so even equal-count pairs such as LCR are
// refused.
juce::AudioProcessor* JUCE_CALLTYPE createMonoOrStereoOnlyProcessor()
{
    return new LayoutRuleProcessor (true,
                                    [] (const juce::AudioProcessor::BusesLayout& layout)
                                    {
                                        const auto in = layout.getMainInputChannelSet();
                                        return in == layout.getMainOutputChannelSet() &&
                                               (in == juce::AudioChannelSet::mono() ||
                                                in == juce::AudioChannelSet::stereo());
                                    });
}

// Output-only: any layout with an enabled main output is accepted.
juce::AudioProcessor* JUCE_CALLTYPE createOutputOnlyProcessor()
{
    return new LayoutRuleProcessor (false, [] (const juce::AudioProcessor::BusesLayout& layout)
                                    { return !layout.getMainOutputChannelSet().isDisabled(); });
}
// Filled by createRecordingProcessor during a description. The test resets it first because it is
// global and would keep counts from an earlier run.
struct SeenAtConstruction
{
    juce::AudioProcessor::WrapperType instanceType = juce::AudioProcessor::wrapperType_Undefined;
    juce::AudioProcessor::WrapperType loadedAs = juce::AudioProcessor::wrapperType_Undefined;
    int constructions = 0;
};

SeenAtConstruction seenAtConstruction;

// Records the processor's wrapper type and the loaded-as type at the moment of construction, which
// happens inside getEffectDescriptions.
juce::AudioProcessor* JUCE_CALLTYPE createRecordingProcessor()
{
    auto* processor = createMonoOrStereoOnlyProcessor();
    seenAtConstruction.instanceType = processor->wrapperType;
    seenAtConstruction.loadedAs = juce::PluginHostType::getPluginLoadedAs();
    ++seenAtConstruction.constructions;
    return processor;
}
} // namespace

TEST (AaxEffectDescription, TheDescriptionsProcessorIsBuiltOnceAsAnAaxInstance)
{
    seenAtConstruction = {};
    Aax::Collection collection;
    ASSERT_EQ (AaxEffectDescription::getEffectDescriptions (&collection, &createRecordingProcessor),
               Aax::AAX_SUCCESS);

    EXPECT_EQ (seenAtConstruction.constructions, 1);
    EXPECT_EQ (seenAtConstruction.instanceType, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (seenAtConstruction.loadedAs, juce::AudioProcessor::wrapperType_AAX);

    // The next processor made outside the description is not taken for AAX.
    const std::unique_ptr<juce::AudioProcessor> later (createMonoOrStereoOnlyProcessor());
    // A processor made after the description reads Undefined, which shows that the AAX setting
    // made for the description does not outlast it.
    EXPECT_EQ (later->wrapperType, juce::AudioProcessor::wrapperType_Undefined);
}

TEST (AaxEffectDescription, ComponentsAreOfferedOnlyForLayoutsTheProcessorTakes)
{
    Aax::Collection collection ({hostSupportingEveryFormat(), true});
    ASSERT_EQ (AaxEffectDescription::getEffectDescriptions (&collection, &createMonoOrStereoOnlyProcessor),
               Aax::AAX_SUCCESS);

    std::vector<FormatPair> pairs;

    for (const auto* component : collection.getEffects().front().descriptor->getComponents())
        pairs.push_back (DescribedEffect::formatsOf (*component));

    // Compared in order, so the mono pair must come before the stereo pair.
    EXPECT_EQ (pairs, (std::vector<FormatPair>{{mono, mono}, {stereo, stereo}}));
}

TEST (AaxEffectDescription, AProcessorWithoutInputBusIsOfferedEveryOutputFormatWithNoInput)
{
    Aax::Collection collection;
    ASSERT_EQ (AaxEffectDescription::getEffectDescriptions (&collection, &createOutputOnlyProcessor),
               Aax::AAX_SUCCESS);

    std::vector<FormatPair> pairs;

    for (const auto* component : collection.getEffects().front().descriptor->getComponents())
        pairs.push_back (DescribedEffect::formatsOf (*component));

    std::vector<FormatPair> expected;

    // The bound is inclusive. Each expected pair has input none, one per format a silent host
    // gets, in allStemFormats order.
    for (size_t i = 0; i <= (size_t)lastIndexSupportedWithoutHostAnswer; ++i)
        expected.emplace_back (none, Aax::allStemFormats[i].format);

    EXPECT_EQ (pairs, expected);
}

TEST (AaxEffectDescription, WithoutAProcessorTheEffectIsDescribedWithoutComponents)
{
    Aax::Collection collection;
    ASSERT_EQ (AaxEffectDescription::getEffectDescriptions (&collection, &createNoProcessor),
               Aax::AAX_SUCCESS);

    ASSERT_EQ (collection.getEffects().size(), 1u);
    // With no processor the description still succeeds and the effect keeps its name; only the
    // component list stays empty.
    const auto& effect = *collection.getEffects().front().descriptor;
    EXPECT_EQ (effect.getNames(), std::vector<std::string>{"Brevolta"});
    EXPECT_TRUE (effect.getComponents().empty());
}
