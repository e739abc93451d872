#include "HostParameter.h"
#include "ParameterModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

using namespace brevolta;

namespace
{
constexpr float notANumberF = std::numeric_limits<float>::quiet_NaN();
constexpr float infinityF = std::numeric_limits<float>::infinity();

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Answers for one parameter the way its owner does: the normalised value in
// an atomic, the native value in a model, texts from the model with the unit.
class ModelDelegate final : public HostParameterDelegate
{
public:
    ModelDelegate (const char* nameToUse, ParameterKind kind, double minimum, double maximum,
                   double defaultValue)
        : model (kind, minimum, maximum, defaultValue), name (nameToUse)
    {
    }

    void setParameterValue (const HostParameter*, double x) noexcept override
    {
        model.setFromNormalised (x);
        normalised.exchange (x);
        ++numValuesSet;
    }

    double getParameterValue (const HostParameter*) const noexcept override { return normalised.load(); }
    double getParameterDefaultValue (const HostParameter*) const noexcept override
    {
        return model.getDefaultNormalised();
    }
    juce::String getParameterName (const HostParameter*) const override { return name; }
    juce::String getParameterLabel (const HostParameter*) const override { return {}; }
    juce::String getParameterText (const HostParameter*, double x) const override
    {
        return model.formatText (model.fromNormalised (x)) + " " + model.unitSuffix();
    }
    juce::String getParameterCurrentValueAsText (const HostParameter*) const override
    {
        return model.formatValueText() + " " + model.unitSuffix();
    }
    float getParameterValueForText (const HostParameter*, juce::String text) const override
    {
        return static_cast<float> (model.normalisedForText (text));
    }

    ParameterModel model;
    std::atomic<double> normalised{0.0};
    juce::String name;
    int numValuesSet = 0;
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    double minimum, maximum, defaultValue;
    float normalisedDefault;
    const char* defaultText;       // imperial units
    const char* metricDefaultText; // metric units
};

const ParameterSpec parameters[] = {
    {"D", "Distance", ParameterKind::distance, 0.0, 152.4000000006, 27.4320000001, 0.5036270022392273f,
     "90.0 ft", "27.4 m"},
    {"DA", "Distance Att", ParameterKind::attenuationDb, 0.0, 18.0, 1.5, 0.28867512941360474f, "1.5 dB",
     "1.5 dB"},
    {"G", "Gain", ParameterKind::gain, 0.0, 10.0, 1.0, 0.5623348355293274f, "0.0 dB", "0.0 dB"},
};

struct Fixture
{
    explicit Fixture (const ParameterSpec& spec)
        : delegate (spec.name, spec.kind, spec.minimum, spec.maximum, spec.defaultValue),
          parameter (spec.id, spec.id, 0.0f, 1.0f, spec.normalisedDefault, &delegate)
    {
    }

    ModelDelegate delegate;
    HostParameter parameter;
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
        p.setValue (spec.normalisedDefault);

        EXPECT_EQ (spec.normalisedDefault, p.getValue());
        EXPECT_EQ (juce::String (spec.defaultText), p.getCurrentValueAsText());
        EXPECT_EQ (juce::String (spec.defaultText), p.getText (spec.normalisedDefault, 128));
        EXPECT_EQ (juce::String (spec.defaultText), p.getText (p.getValueForText (spec.defaultText), 128));

        f.delegate.model.imperial = false;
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

    EXPECT_EQ (utf8 ("-\xe2\x88\x9e dB"), p.getText (0.0f, 128));
    EXPECT_EQ (0.0f, p.getValueForText (utf8 ("-\xe2\x88\x9e")));
    EXPECT_EQ (0.0f, p.getValueForText ("-inf"));
    EXPECT_NEAR (0.5623348, p.getValueForText (utf8 ("-\xe2\x88\x9e dB")), 1e-7); // no number: 0 dB

    p.setValue (0.0f);
    EXPECT_EQ (utf8 ("-\xe2\x88\x9e dB"), p.getCurrentValueAsText());

    // The text of a value is not clamped: 10.000464 shows as 20.0 dB.
    EXPECT_EQ (juce::String ("20.0 dB"), p.getText (1.0f, 128));
    p.setValue (1.0f);
    EXPECT_EQ (10.0, f.delegate.model.value.load());
    EXPECT_EQ (juce::String ("20.0 dB"), p.getCurrentValueAsText());
}

TEST (HostParameter, HandsTheHostOnlyFiniteValuesWithinZeroAndOne)
{
    Fixture f (parameters[0]);
    juce::AudioProcessorParameter& p = f.parameter;
    f.delegate.model.imperial = false;

    struct Stored
    {
        double normalised;
        float seenByHost;
    };

    for (const auto& c :
         {Stored{1.2, 1.0f}, Stored{-0.5, 0.0f}, Stored{std::nan (""), 0.0f}, Stored{0.25, 0.25f}})
    {
        f.delegate.normalised = c.normalised;
        EXPECT_EQ (c.seenByHost, p.getValue()) << c.normalised;
    }

    p.setValue (0.5f);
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
        EXPECT_EQ (c.normalised, p.getValueForText (c.text)) << c.text;
    }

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
        p.setValue (0.4f);

        struct Case
        {
            float value;
            juce::String expected;
        };

        const auto bottom = utf8 (textsAtTheEnds[i][0]);
        const auto top = utf8 (textsAtTheEnds[i][1]);
        const Case cases[] = {
            {0.0f, bottom},       {-0.5f, bottom},     {-1.0e-45f, bottom}, {-infinityF, bottom},
            {1.0f, top},          {2.0f, top},         {1.0e30f, top},      {infinityF, top},
            // setValue ignores a NaN: the text is that of the value kept.
            {notANumberF, p.getCurrentValueAsText()},
        };

        for (const auto& c : cases)
            EXPECT_EQ (c.expected, p.getText (c.value, 128)) << c.value;

        EXPECT_EQ (0.4f, p.getValue());
    }
}

TEST (HostParameter, IgnoresNonFiniteValuesFromTheHost)
{
    Fixture f (parameters[1]);
    juce::AudioProcessorParameter& p = f.parameter;
    p.setValue (0.5f);
    const int numSet = f.delegate.numValuesSet;

    for (const float v : {notANumberF, infinityF, -infinityF})
        p.setValue (v);

    EXPECT_EQ (numSet, f.delegate.numValuesSet);
    EXPECT_EQ (0.5f, p.getValue());
    EXPECT_EQ (4.5, f.delegate.model.value.load());

    // Out-of-range values are forwarded as they are; the model clamps its own.
    p.setValue (1.2f);
    EXPECT_EQ (static_cast<double> (1.2f), f.delegate.normalised.load());
    EXPECT_EQ (18.0, f.delegate.model.value.load());
    EXPECT_EQ (1.0f, p.getValue());
}

TEST (HostParameter, AnswersNeutrallyWithoutADelegate)
{
    HostParameter parameter ("D", "D", 0.0f, 1.0f, 0.5f, nullptr);
    juce::AudioProcessorParameter& p = parameter;
    p.setValue (0.7f);

    EXPECT_EQ (0.0f, p.getValue());
    EXPECT_EQ (0.0f, p.getDefaultValue());
    EXPECT_EQ (juce::String ("Parameter"), p.getName (128));
    EXPECT_TRUE (p.getLabel().isEmpty());
    EXPECT_EQ (juce::String ("0.0"), p.getText (0.3f, 128));
    EXPECT_EQ (juce::String ("0.0"), p.getCurrentValueAsText());
    EXPECT_EQ (0.0f, p.getValueForText ("0.5"));
}

#if JUCE_FORCE_LEGACY_PARAMETER_AUTOMATION_TYPE
#error "the VST3 step count must come from isDiscrete, which the legacy automation type ignores"
#endif
