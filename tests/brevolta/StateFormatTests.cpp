// The state chunk on its own, without a processor: how values are written and
// read back. What a restore does to the parameters is in StateTests.

#include "StateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace brevolta;

namespace
{
std::string textOf (const juce::MemoryBlock& chunk)
{
    return StateFormat::completeText (chunk.getData(), (int)chunk.getSize()).toStdString();
}
} // namespace

TEST (StateFormat, WritesEachValueInSinglePrecisionAsJuceWritesADouble)
{
    struct Case
    {
        double value;
        const char* text;
    };

    const Case cases[] = {
        {27.4320000001, "27.43199920654297"},
        {1.5, "1.5"},
        {1.0, "1.0"},
        {0.0, "0.0"},
        {152.4000000006, "152.3999938964844"},
        {0.3, "0.300000011920929"},
        {2.5e-6, "2.499999936844688e-6"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        juce::MemoryBlock chunk;
        StateFormat::write ({c.value, 1.5, 1.0, true}, chunk);

        const auto expected = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" "
                                           "id=\"Brv001\" distance=\"") +
                              c.text + "\" usUnits=\"0\" distanceAtt=\"1.5\" gain=\"1.0\"/>";
        EXPECT_EQ (textOf (chunk), expected);
        EXPECT_EQ (chunk.getSize(), expected.size() + 9);
    }
}

TEST (StateFormat, ValuesComeBackAsTheSameSinglePrecisionNumbers)
{
    // A value is written in single precision with more digits than single
    // precision needs, so it comes back as the same single-precision number,
    // whatever its range: limiting is the parameters' work.
    const double values[] = {0.0, 1.0e-6, 0.3, 1.5, 27.4320000001, 152.4000000006, 1000.0, 1.0e38};

    for (const auto value : values)
    {
        SCOPED_TRACE (value);
        juce::MemoryBlock chunk;
        StateFormat::write ({value, value / 2.0, value * 2.0, false}, chunk);

        const auto restored = StateFormat::read (chunk.getData(), (int)chunk.getSize());
        ASSERT_TRUE (restored.has_value());
        ASSERT_TRUE (restored->distanceMetres.has_value());
        ASSERT_TRUE (restored->distanceAttenuationDbPerDoubling.has_value());
        ASSERT_TRUE (restored->gainLinear.has_value());
        EXPECT_EQ ((float)*restored->distanceMetres, (float)value);
        EXPECT_EQ ((float)*restored->distanceAttenuationDbPerDoubling, (float)(value / 2.0));
        EXPECT_EQ ((float)*restored->gainLinear, (float)(value * 2.0));
    }
}

TEST (StateFormat, ReadsNumbersAsJuceDoesButOverlongExponentsAsWhatTheyMean)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        {"5", 5.0},
        {" 27.5", 27.5},
        {"-0.5", -0.5},
        {"2e3", 2000.0},
        {"1e-0000000005", 1.0e-5}, // leading zeros are no digits of the exponent
        {"far", 0.0},
        {"", 0.0},
        {"5e12345678901", infinity},
        {"-2e+99999999999", -infinity},
        {"3.0E-0000098765432109", 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_DOUBLE_EQ (StateFormat::readNumber (c.text), c.expected);
    }
}
