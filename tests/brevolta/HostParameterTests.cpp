/*
 * Tests HostParameter, the JUCE parameter the host sees, together with ParameterSet. The set adds
 * its three entries (distance, distance attenuation and gain) to a processor and forwards host
 * values to each entry's model. ParameterOwner stands in for the processor and records every value
 * change and gesture the parameters report, so the tests can check what the host is told and in
 * which order. The specs table gives each parameter's ID, name, range, default and default texts,
 * against which names, text round trips in both units, clamping, non-finite values, restores and
 * the no-delegate case are checked.
 */
#include "HostParameter.h"
#include "ParameterSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
constexpr float notANumberF = std::numeric_limits<float>::quiet_NaN();
constexpr float infinityF = std::numeric_limits<float>::infinity();

// Reads the bytes as UTF-8, so non-ASCII texts compare equal to the parameter's own.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Holds the parameters as the plug-in's processor does: a JUCE processor that
// owns the host parameters once the set has added them, and records what the
// parameters tell their host.
class ParameterOwner final : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    // The listener is attached only after addTo, so any value addTo sets is not recorded in told.
    explicit ParameterOwner (ParameterSet& set)
    {
        set.addTo (*this);

        for (auto* parameter : getParameters())
            parameter->addListener (this);
    }

    // Detaches while this object is whole; the parameters are destroyed later, by the base class
    // that owns them.
    ~ParameterOwner() override
    {
        for (auto* parameter : getParameters())
            parameter->removeListener (this);
    }

    /** What the host was told, in order: "D=0.5036", "begin D", "end D". */
    std::vector<std::string> told;

    const juce::String getName() const override { return "owner"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    // Treats every parameter the set added as a HostParameter.
    juce::String idOf (int index) const
    {
        return static_cast<HostParameter*> (getParameters()[index])->getParameterID();
    }

    // Four decimals, e.g. a normalised 0.503627 gives "D=0.5036".
    void parameterValueChanged (int index, float value) override
    {
        told.push_back ((idOf (index) + "=" + juce::String (value, 4)).toStdString());
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        told.push_back (((starting ? "begin " : "end ") + idOf (index)).toStdString());
    }
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    // Range and default in plain units, as the model holds them.
    double minimum, maximum, defaultValue;
    // The default as the host's 0 to 1 value, compared exactly.
    float normalisedDefault;
    const char* defaultText;       // imperial units
    const char* metricDefaultText; // metric units
};

// In host index order, which tests rely on by position.
const ParameterSpec parameters[] = {
    {"D", "Distance", ParameterKind::distance, 0.0, 152.4000000006, 27.4320000001, 0.5036270022392273f,
     "90.0 ft", "27.4 m"},
    {"DA", "Distance Att", ParameterKind::attenuationDb, 0.0, 18.0, 1.5, 0.28867512941360474f, "1.5 dB",
     "1.5 dB"},
    {"G", "Gain", ParameterKind::gain, 0.0, 10.0, 1.0, 0.5623348355293274f, "0.0 dB", "0.0 dB"},
};

/** The plug-in's own parameter set, added to its owner, with the entry and
    host parameter of one spec. */
struct Fixture
{
    // Member order matters: set is built before owner adds it to a processor, and entry and
    // parameter are looked up only afterwards.
    explicit Fixture (const ParameterSpec& spec)
        : owner (set), entry (entryOf (spec.id)), parameter (entry.getParameter())
    {
    }

    // Throws when no entry has the ID, so a wrong spec fails the test.
    ParameterSet::Entry& entryOf (const char* id)
    {
        for (auto& e : set)
            if (juce::String (e.getID()) == id)
                return e;

        throw std::runtime_error (std::string ("no parameter ") + id);
    }

    ParameterModel& model() { return entry.getModel(); }

    ParameterSet set;
    ParameterOwner owner;
    ParameterSet::Entry& entry;
    HostParameter& parameter;
};
} // namespace

TEST (HostParameter, DescribesAContinuousAutomatableParameterWithTheFullName)
{
    for (const auto& spec : parameters)
    {
        SCOPED_TRACE (spec.id);
        Fixture f (spec);
        juce::AudioProcessorParameter& p = f.parameter;

        EXPECT_EQ (juce::String (spec.id), f.parameter.getParameterID());
        // The full name comes back whatever length the host allows, even 4.
        for (const int length : {4, 8, 31, 128, 1024})
            EXPECT_EQ (juce::String (spec.name), p.getName (length));
        EXPECT_TRUE (p.getLabel().isEmpty());
        // A VST3 host sees a step count of 0 (continuous) because the parameter is not discrete.
        EXPECT_FALSE (p.isDiscrete());
        EXPECT_EQ (2, p.getNumSteps());
        EXPECT_FALSE (p.isBoolean());
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_FALSE (p.isOrientationInverted());
        EXPECT_EQ (juce::AudioProcessorParameter::genericParameter, p.getCategory());
        EXPECT_TRUE (p.getAllValueStrings().isEmpty());
        // Exact float equality with the table.
        EXPECT_EQ (spec.normalisedDefault, p.getDefaultValue());
    }
}

TEST (HostParameter, DefaultTextsReadBothWaysInBothUnits)
{
    for (const auto& spec : parameters)
    {
        SCOPED_TRACE (spec.id);
        Fixture f (spec);
        juce::AudioProcessorParameter& p = f.parameter;
        // Sets the default so that the current text can be compared.
        p.setValue (spec.normalisedDefault);

        EXPECT_EQ (spec.normalisedDefault, p.getValue());
        EXPECT_EQ (juce::String (spec.defaultText), p.getCurrentValueAsText());
        EXPECT_EQ (juce::String (spec.defaultText), p.getText (spec.normalisedDefault, 128));
        // Text to value to text gives the default text back.
        EXPECT_EQ (juce::String (spec.defaultText), p.getText (p.getValueForText (spec.defaultText), 128));

        // Switching to metric changes the texts without touching the value.
        f.set.setImperial (false);
        EXPECT_EQ (juce::String (spec.metricDefaultText), p.getCurrentValueAsText());
        EXPECT_EQ (juce::String (spec.metricDefaultText),
                   p.getText (p.getValueForText (spec.metricDefaultText), 128));
    }

    // Those that are exact in their text give the default itself.
    Fixture distance (parameters[0]);
    EXPECT_NEAR (0.5036270022392273, distance.parameter.getValueForText ("90.0 ft"), 1e-7);
    Fixture gain (parameters[2]);
    EXPECT_NEAR (0.5623348355293274, gain.parameter.getValueForText ("0.0 dB"), 1e-7);
}

TEST (HostParameter, ZeroGainReadsMinusInfinityBothWays)
{
    Fixture f (parameters[2]);
    juce::AudioProcessorParameter& p = f.parameter;

    // At normalised 0 the gain reads as the UTF-8 text in the test; that text and "-inf" both
    // parse back to 0.
    EXPECT_EQ (utf8 ("-\xe2\x88\x9e dB"), p.getText (0.0f, 128));
    EXPECT_EQ (0.0f, p.getValueForText (utf8 ("-\xe2\x88\x9e")));
    EXPECT_EQ (0.0f, p.getValueForText ("-inf"));
    EXPECT_NEAR (0.5623348, p.getValueForText (utf8 ("-\xe2\x88\x9e dB")), 1e-7); // no number: 0 dB

    p.setValue (0.0f);
    EXPECT_EQ (utf8 ("-\xe2\x88\x9e dB"), p.getCurrentValueAsText());

    // The text of a value is not clamped: 10.000464 shows as 20.0 dB.
    EXPECT_EQ (juce::String ("20.0 dB"), p.getText (1.0f, 128));
    // The model holds 10, its maximum, while the text still reads 20.0 dB.
    p.setValue (1.0f);
    EXPECT_EQ (10.0, f.model().value.load());
    EXPECT_EQ (juce::String ("20.0 dB"), p.getCurrentValueAsText());
}

TEST (HostParameter, HandsTheHostOnlyFiniteValuesWithinZeroAndOne)
{
    Fixture f (parameters[0]);
    juce::AudioProcessorParameter& p = f.parameter;
    // Metric units for the texts parsed below.
    f.set.setImperial (false);

    struct Stored
    {
        float normalised;
        float seenByHost;
    };

    // The set keeps what the host sent, out of range or not; the host is
    // given it within 0 to 1.
    for (const auto& c : {Stored{1.2f, 1.0f}, Stored{-0.5f, 0.0f}, Stored{0.25f, 0.25f}})
    {
        // E.g. 1.2 is stored as 1.2 in the entry but read back by the host as 1.
        p.setValue (c.normalised);
        // The float widened to double, so exact equality holds.
        EXPECT_EQ ((double)c.normalised, f.entry.getNormalised()) << c.normalised;
        EXPECT_EQ (c.seenByHost, p.getValue()) << c.normalised;
    }

    p.setValue (0.5f);
    // The value that texts without a number fall back to.
    const float current = p.getValue();

    struct Text
    {
        const char* text;
        float normalised;
    };

    for (const auto& c : {Text{"1000", 1.0f},   // beyond the range: 1, not 2.12
                          Text{"-5", 0.0f},     // below the range: the minimum
                          Text{"nan", current}, // no number: the current value
                          Text{"inf", current}, Text{"-inf m", current}, Text{"1e39", 1.0f}})
    {
        // "1e39", beyond float range, gives 1 just as "1000" does.
        EXPECT_EQ (c.normalised, p.getValueForText (c.text)) << c.text;
    }

    // getValueForText only answers; the value stays at 0.5.
    EXPECT_EQ (0.5f, p.getValue());
}

TEST (HostParameter, TextsOfValuesOutsideZeroToOneAreThoseOfTheNearestEnd)
{
    // Without the clamp a host asking for such values read "nan ft",
    // "2828.4 ft" or "-3568.3 dB".
    const char* const textsAtTheEnds[][2] = {{"0.00 ft", "500.0 ft"}, {"0.0 dB", "18.0 dB"},
                                             {"-\xe2\x88\x9e dB", "20.0 dB"}};

    for (size_t i = 0; i < std::size (parameters); ++i)
    {
        SCOPED_TRACE (parameters[i].id);
        Fixture f (parameters[i]);
        juce::AudioProcessorParameter& p = f.parameter;
        // A known value, so the NaN case has a known text to match.
        p.setValue (0.4f);

        struct Case
        {
            float value;
            juce::String expected;
        };

        // Expected texts at the two ends, in the order of the specs table.
        const auto bottom = utf8 (textsAtTheEnds[i][0]);
        const auto top = utf8 (textsAtTheEnds[i][1]);
        // Includes a tiny negative value just below zero.
        const Case cases[] = {
            {0.0f, bottom},       {-0.5f, bottom},     {-1.0e-45f, bottom}, {-infinityF, bottom},
            {1.0f, top},          {2.0f, top},         {1.0e30f, top},      {infinityF, top},
            // setValue ignores a NaN: the text is that of the value kept.
            {notANumberF, p.getCurrentValueAsText()},
        };

        for (const auto& c : cases)
            EXPECT_EQ (c.expected, p.getText (c.value, 128)) << c.value;

        // Asking for texts never changes the value.
        EXPECT_EQ (0.4f, p.getValue());
    }
}

TEST (HostParameter, IgnoresNonFiniteValuesFromTheHost)
{
    Fixture f (parameters[1]);
    juce::AudioProcessorParameter& p = f.parameter;
    p.setValue (0.5f);

    for (const float v : {notANumberF, infinityF, -infinityF})
        p.setValue (v);

    // After NaN and both infinities, the entry, the host value and the model's 4.5 are all where
    // 0.5 left them.
    EXPECT_EQ (0.5, f.entry.getNormalised());
    EXPECT_EQ (0.5f, p.getValue());
    EXPECT_EQ (4.5, f.model().value.load());

    // Out-of-range values are forwarded as they are; the model clamps its own.
    p.setValue (1.2f);
    EXPECT_EQ (static_cast<double> (1.2f), f.entry.getNormalised());
    EXPECT_EQ (18.0, f.model().value.load());
    // The host still sees 1, as in the clamping test above.
    EXPECT_EQ (1.0f, p.getValue());
}

TEST (HostParameter, AnswersNeutrallyWithoutADelegate)
{
    // nullptr as the delegate, so every answer comes from the parameter alone.
    HostParameter parameter ("D", "D", 0.0f, 1.0f, 0.5f, nullptr);
    juce::AudioProcessorParameter& p = parameter;
    p.setValue (0.7f);

    // setValue (0.7) had no effect, and the default reads 0 even though 0.5 was passed.
    EXPECT_EQ (0.0f, p.getValue());
    EXPECT_EQ (0.0f, p.getDefaultValue());
    EXPECT_EQ (juce::String ("Parameter"), p.getName (128));
    EXPECT_TRUE (p.getLabel().isEmpty());
    // Texts and parsing are neutral too: "0.0" for any value, 0 for any text.
    EXPECT_EQ (juce::String ("0.0"), p.getText (0.3f, 128));
    EXPECT_EQ (juce::String ("0.0"), p.getCurrentValueAsText());
    EXPECT_EQ (0.0f, p.getValueForText ("0.5"));
}

TEST (ParameterSet, AddsDistanceAttenuationAndGainInTheOrderOfTheHostIndices)
{
    ParameterSet set;
    ParameterOwner owner (set);
    const auto& added = owner.getParameters();

    // Exactly as many parameters as the specs table has, three.
    ASSERT_EQ ((int)std::size (parameters), added.size());

    for (int i = 0; i < added.size(); ++i)
    {
        SCOPED_TRACE (parameters[i].id);
        // Entries are reached by iterator arithmetic and matched with the processor's list by
        // index.
        const auto& entry = *(set.begin() + i);
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (&entry.getParameter()), added[i]);
        // Each parameter's index in the processor equals its place in the set.
        EXPECT_EQ (i, added[i]->getParameterIndex());
        EXPECT_EQ (juce::String (parameters[i].id), entry.getParameter().getParameterID());
        EXPECT_EQ (juce::String (parameters[i].name), added[i]->getName (128));
        EXPECT_EQ (parameters[i].normalisedDefault, added[i]->getDefaultValue());
        EXPECT_EQ (parameters[i].maximum, entry.getModel().maximum);
        EXPECT_EQ (parameters[i].defaultValue, entry.getModel().defaultValue);
    }

    // The named accessors return the entries at positions 0, 1 and 2.
    EXPECT_EQ (&set.distance(), set.begin());
    EXPECT_EQ (&set.distanceAttenuation(), set.begin() + 1);
    EXPECT_EQ (&set.gain(), set.begin() + 2);
}

TEST (ParameterSet, EachHostParameterReachesItsOwnEntryOnly)
{
    ParameterSet set;
    ParameterOwner owner (set);

    // Only distance attenuation is set, to 1.
    set.distanceAttenuation().getParameter().setValue (1.0f);

    EXPECT_EQ (18.0, set.distanceAttenuation().getModel().value.load());
    EXPECT_EQ (1.0, set.distanceAttenuation().getNormalised());

    for (auto* other : {&set.distance(), &set.gain()})
    {
        SCOPED_TRACE (other->getID());
        // The other two still read 0, so the value reached one entry only.
        EXPECT_EQ (0.0, other->getNormalised());
        EXPECT_EQ (0.0f, other->getParameter().getValue());
    }
}

TEST (ParameterSet, TellsTheHostOfDefaultsAndAnnouncementsInItsOrder)
{
    ParameterSet set;
    ParameterOwner owner (set);

    // resetToDefaults tells the host in the order D, G, DA, not in host index order.
    set.resetToDefaults();
    EXPECT_EQ ((std::vector<std::string>{"D=0.5036", "G=0.5623", "DA=0.2887"}), owner.told);

    for (const auto& spec : parameters)
    {
        // A fresh fixture per spec, so the owner above is not involved.
        Fixture f (spec);
        f.set.resetToDefaults();
        // Through the host's single-precision normalised value.
        EXPECT_NEAR (spec.defaultValue, f.model().value.load(), 1e-5) << spec.id;
        EXPECT_EQ (spec.normalisedDefault, f.parameter.getValue()) << spec.id;
    }

    owner.told.clear();
    // announce sends a begin and end gesture pair for each parameter in host index order.
    set.announce();
    EXPECT_EQ ((std::vector<std::string>{"begin D", "end D", "begin DA", "end DA", "begin G", "end G"}),
               owner.told);
}

TEST (ParameterSet, RestoresSavedValuesThroughTheHost)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        double saved;
        double modelValue;   // what the distance model holds afterwards
        bool hostIsTold;
    };

    // Finite saved values reach the model through the host, which is told once. NaN and infinity
    // are skipped and leave the 50 set below.
    const Case cases[] = {
        {100.0, (double)100.0f, true},
        {-3.0, 0.0, true},              // below every range: 0
        {1000.0, 152.4000000006, true}, // above the range: passed on, clamped by the model
        {std::nan (""), 50.0, false},   // no number: skipped
        {infinity, 50.0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        Fixture f (parameters[0]);
        // A value unlike every expected result, so a skipped restore is visible.
        f.model().value = 50.0;
        f.owner.told.clear();

        f.entry.restore (c.saved);

        EXPECT_NEAR (c.modelValue, f.model().value.load(), 1e-4);
        // A restore that goes through tells the host of exactly one value change.
        EXPECT_EQ (c.hostIsTold ? 1u : 0u, f.owner.told.size());
    }

    // Above the range the normalised value itself goes past 1.
    Fixture f (parameters[0]);
    // Restoring 1000 takes the normalised value past 1, while the host is given 1.
    f.entry.restore (1000.0);
    EXPECT_GT (f.entry.getNormalised(), 1.0);
    EXPECT_EQ (1.0f, f.parameter.getValue());
}

TEST (ParameterSet, UnitsChangeTheTextsOfEveryParameter)
{
    ParameterSet set;
    ParameterOwner owner (set);
    set.resetToDefaults();

    // setImperial sets the flag on every entry's model, not just on distance.
    set.setImperial (false);
    for (const auto& entry : set)
        EXPECT_FALSE (entry.getModel().imperial) << entry.getID();
    EXPECT_EQ (juce::String ("27.4 m"), set.distance().getParameter().getCurrentValueAsText());

    set.setImperial (true);
    for (const auto& entry : set)
        EXPECT_TRUE (entry.getModel().imperial) << entry.getID();
    EXPECT_EQ (juce::String ("90.0 ft"), set.distance().getParameter().getCurrentValueAsText());
}

#if JUCE_FORCE_LEGACY_PARAMETER_AUTOMATION_TYPE
#error "the VST3 step count must come from isDiscrete, which the legacy automation type ignores"
#endif
