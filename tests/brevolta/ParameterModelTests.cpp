/*
 * Checks ParameterModel, which maps a parameter's native value to and from a normalised position,
 * a display value and text, for six kinds built through TestModel from fixed ranges and defaults.
 * The tests cover the curves and their inverses, narrowing to single precision and clamping in the
 * setters, non-finite and below-range input, and formatting and parsing per kind and unit system
 * checked against printf in the C locale. A fixture repeats the text checks under a locale with a
 * decimal comma, finding one first or compiling one. Several tests read the public atomic value
 * directly and flip the imperial flag between calls.
 */
#include "ParameterModel.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

using namespace brevolta;

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

constexpr double distanceMaximum = 152.4000000006;
constexpr double distanceDefault = 27.4320000001;

// The models as the processor makes them, plus one of each other kind.
enum class Model
{
    distance,
    attenuation,
    gain,
    temperature,
    fraction,
    percent
};

struct ModelSpec
{
    ParameterKind kind;
    double minimum, maximum, defaultValue;
};

// Gives each test model its kind, range and default. The final return only matters for a value
// outside the enum, which then gets a zero-initialised spec instead of running off the end of the
// function.
ModelSpec specFor (Model model)
{
    switch (model)
    {
    case Model::distance:
        return {ParameterKind::distance, 0.0, distanceMaximum, distanceDefault};
    case Model::attenuation:
        return {ParameterKind::attenuationDb, 0.0, 18.0, 1.5};
    case Model::gain:
        return {ParameterKind::gain, 0.0, 10.0, 1.0};
    case Model::temperature:
        return {ParameterKind::temperature, -30.0, 50.0, 14.0};
    case Model::fraction:
        return {ParameterKind::fraction, 0.0, 1.0, 0.74};
    case Model::percent:
        return {ParameterKind::percent, 0.0, 100.0, 74.0};
    }

    return {};
}

struct TestModel : ParameterModel
{
    // Builds the base from specFor's fields, then sets the unit system. Imperial is the default,
    // so tests pass false only when they need metric.
    explicit TestModel (Model model, bool isImperial = true)
        : ParameterModel (specFor (model).kind, specFor (model).minimum, specFor (model).maximum,
                          specFor (model).defaultValue)
    {
        setImperial (isImperial);
    }
};

// Non-ASCII texts in the case tables are written as UTF-8 byte escapes, so they must be decoded as
// UTF-8 rather than taken as single-byte characters.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const juce::String minusInfinity = utf8 ("-\xe2\x88\x9e");

// Equal within a few units in the last place of a double, or both NaN, or the
// same infinity.
void expectSameNumber (double expected, double actual)
{
    // NaN is checked with isnan because it never compares equal. Infinities are compared exactly
    // because EXPECT_NEAR cannot subtract them. The 1e-300 floor keeps a nonzero tolerance when
    // the expected value is zero or tiny.
    if (std::isnan (expected))
        EXPECT_TRUE (std::isnan (actual)) << actual;
    else if (std::isinf (expected))
        EXPECT_EQ (expected, actual);
    else
        EXPECT_NEAR (expected, actual, std::abs (expected) * 1e-15 + 1e-300);
}

static_assert (std::is_same_v<decltype (ParameterModel::imperial), std::atomic<bool>>,
               "host threads read the units flag while the message thread writes it");
} // namespace

//==============================================================================
TEST (ParameterModel, CurvesMatchTheSamplePointsAndEnds)
{
    struct Case
    {
        Model model;
        double normalised, native, tolerance;
    };

    // Attenuation matches 18·n² at every sample: n = 0.75 gives 18 × 0.5625 = 10.125. Distance and
    // gain points are given to a few digits, hence their tolerances. A zero tolerance demands an
    // exact result at the ends and for the linear kinds.
    const Case cases[] = {
        {Model::attenuation, 0.0, 0.0, 0.0},
        {Model::attenuation, 0.25, 1.125, 0.0},
        {Model::attenuation, 0.5, 4.5, 0.0},
        {Model::attenuation, 0.75, 10.125, 0.0},
        {Model::attenuation, 1.0, 18.0, 0.0},
        {Model::distance, 0.0, 0.0, 0.0},
        {Model::distance, 0.25, 4.7625, 1e-9},
        {Model::distance, 0.5, 26.9408, 1e-4},
        {Model::distance, 0.75, 74.2400, 1e-4},
        {Model::distance, 1.0, distanceMaximum, 0.0},
        {Model::gain, 0.0, 0.0, 0.0},
        {Model::gain, 0.25, 0.0390643, 1e-7},
        {Model::gain, 0.5, 0.6250290, 1e-7},
        {Model::gain, 0.75, 3.1642094, 1e-7},
        {Model::gain, 1.0, 10.000464206940158, 1e-14},
        {Model::temperature, 0.0, -30.0, 0.0},
        {Model::temperature, 1.0, 50.0, 0.0},
        {Model::fraction, 0.25, 0.25, 0.0},
        {Model::percent, 0.74, 74.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "model " << static_cast<int> (c.model) << ", n = " << c.normalised);
        const TestModel model (c.model);
        EXPECT_NEAR (c.native, model.fromNormalised (c.normalised), c.tolerance);
    }
}

TEST (ParameterModel, InverseCurvesReturnToTheNormalisedValue)
{
    for (const auto m :
         {Model::attenuation, Model::distance, Model::gain, Model::temperature, Model::percent})
    {
        const TestModel model (m);
        SCOPED_TRACE (static_cast<int> (m));

        for (const double n : {0.0, 0.1, 0.5, 0.9, 1.0})
            EXPECT_NEAR (n, model.toNormalised (model.fromNormalised (n)), 2e-5);

        EXPECT_NEAR (model.defaultValue, model.fromNormalised (model.getDefaultNormalised()),
                     model.defaultValue * 2e-7);
    }

    // The two gain constants differ on purpose: both are kept as they are.
    const TestModel gain (Model::gain);
    // The forward gain curve reaches 10.000464… at n = 1 (see the curve cases). So the native
    // maximum 10 maps slightly below 1, to 0.99998842…, and the round trip of a gain of 1 comes
    // back as 1.0000001… rather than 1.
    EXPECT_DOUBLE_EQ (0.9999884215480643, gain.toNormalised (10.0));
    EXPECT_NEAR (1.0000001055407, gain.fromNormalised (gain.toNormalised (1.0)), 1e-12);
    // Unlike gain, distance and attenuation must map their maximum to exactly 1.
    EXPECT_EQ (1.0, TestModel (Model::distance).toNormalised (distanceMaximum));
    EXPECT_EQ (1.0, TestModel (Model::attenuation).toNormalised (18.0));
}

TEST (ParameterModel, DefaultsSurviveTheSinglePrecisionNormalisedTrip)
{
    struct Case
    {
        Model model;
        float normalisedDefault;
        double storedValue;
    };

    // Each normalised default is the float a host would store. Setting the model from it must give
    // storedValue, and the last check requires that stored value to be a float widened to double.
    const Case cases[] = {
        {Model::distance, 0.5036270022392273f, 27.4320011138916},
        {Model::attenuation, 0.28867512941360474f, 1.5},
        {Model::gain, 0.5623348355293274f, 1.000000238418579},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.model));
        TestModel model (c.model);
        EXPECT_EQ (c.normalisedDefault, static_cast<float> (model.getDefaultNormalised()));

        model.setFromNormalised (static_cast<double> (c.normalisedDefault));
        EXPECT_NEAR (c.storedValue, model.value.load(), 1e-13);
        EXPECT_EQ (static_cast<double> (static_cast<float> (model.value.load())), model.value.load());
    }
}

TEST (ParameterModel, SettersNarrowToSinglePrecisionThenClamp)
{
    TestModel gain (Model::gain);
    gain.setFromNormalised (1.0); // 10.000464… before the clamp
    // The clamp comes after the curve, so the curve's own overshoot is cut to the range maximum.
    EXPECT_EQ (10.0, gain.value.load());

    TestModel distance (Model::distance);
    // Normalised input above 1 is also pulled back to the maximum instead of extending the curve.
    distance.setFromNormalised (1.2);
    EXPECT_EQ (distanceMaximum, distance.value.load());
    distance.setFromNormalised (0.5);
    // Inside the range, the stored value is the curve result narrowed to float and widened again,
    // not the full double.
    EXPECT_EQ (static_cast<double> (static_cast<float> (distance.fromNormalised (0.5))),
               distance.value.load());
    distance.setValueClamped (200.0f);
    EXPECT_EQ (distanceMaximum, distance.value.load());
    distance.setValueClamped (-1.0f);
    EXPECT_EQ (0.0, distance.value.load());
    // 12.3f is not 12.3 in binary, so the expectation uses the widened float rather than the
    // decimal literal.
    distance.setValueClamped (12.3f);
    EXPECT_EQ (static_cast<double> (12.3f), distance.value.load());
}

//==============================================================================
TEST (ParameterModel, NonFiniteInputsLeaveThePreviousValue)
{
    struct Case
    {
        const char* what;
        Model model;
        void (*apply) (ParameterModel&);
    };

    // Non-finite input goes through all three setters, including texts that name NaN or infinity
    // next to a unit, and 1e999, which is too large for any double. For gain, the text "-inf" is a
    // valid zero (see the parsing cases), so only "inf dB" and "nan" appear here.
    const Case cases[] = {
        {"NaN normalised", Model::distance, [] (ParameterModel& m) { m.setFromNormalised (notANumber); }},
        {"+inf normalised", Model::distance, [] (ParameterModel& m) { m.setFromNormalised (infinity); }},
        {"-inf normalised", Model::gain, [] (ParameterModel& m) { m.setFromNormalised (-infinity); }},
        {"NaN native", Model::attenuation,
         [] (ParameterModel& m) { m.setValueClamped (static_cast<float> (notANumber)); }},
        {"+inf native", Model::distance,
         [] (ParameterModel& m) { m.setValueClamped (static_cast<float> (infinity)); }},
        {"-inf native", Model::gain,
         [] (ParameterModel& m) { m.setValueClamped (static_cast<float> (-infinity)); }},
        {"text nan", Model::distance, [] (ParameterModel& m) { m.setFromText ("nan"); }},
        {"text NaN m", Model::distance, [] (ParameterModel& m) { m.setFromText (" NaN m"); }},
        {"text inf", Model::distance, [] (ParameterModel& m) { m.setFromText ("inf"); }},
        {"text -inf (distance)", Model::distance, [] (ParameterModel& m) { m.setFromText ("-inf"); }},
        {"text inf (gain)", Model::gain, [] (ParameterModel& m) { m.setFromText ("inf dB"); }},
        {"text nan (gain)", Model::gain, [] (ParameterModel& m) { m.setFromText ("nan"); }},
        {"text 1e999", Model::attenuation, [] (ParameterModel& m) { m.setFromText ("1e999"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestModel model (c.model);
        // 0.25 is exact in both float and double, so an unchanged value compares equal. Starting
        // from a value other than the default also catches a setter that falls back to the
        // default.
        model.setValueClamped (0.25f);
        c.apply (model);
        EXPECT_EQ (0.25, model.value.load());
    }
}

TEST (ParameterModel, ValuesBelowTheRangeCountAsTheMinimumBeforeAnyCurve)
{
    for (const auto m : {Model::distance, Model::attenuation, Model::gain})
    {
        SCOPED_TRACE (static_cast<int> (m));
        TestModel model (m);

        // Every below-range input must give exactly 0.0, the minimum, even minus infinity through
        // toNormalised. This differs from the non-finite setter cases, which keep the previous
        // value.
        EXPECT_EQ (0.0, model.toNormalised (-1.0));
        EXPECT_EQ (0.0, model.toNormalised (-infinity));
        EXPECT_EQ (0.0, model.fromNormalised (-0.5));

        model.setFromNormalised (-0.5);
        EXPECT_EQ (0.0, model.value.load());
    }

    // A negative text is a negative native value for these two (for a gain it
    // is a number of decibels).
    for (const auto m : {Model::distance, Model::attenuation})
    {
        SCOPED_TRACE (static_cast<int> (m));
        TestModel model (m);

        EXPECT_EQ (0.0, model.normalisedForText ("-5"));
        model.setFromText ("-5");
        EXPECT_EQ (0.0, model.value.load());
    }
}

//==============================================================================
TEST (ParameterModel, FormatsTextsAndUnitsPerKindAndUnits)
{
    struct Case
    {
        Model model;
        bool imperial;
        double value;
        const char* text;
        const char* unit;
    };

    // The number of decimals follows the shown value. Metric distance uses %.2f below 10 and %.1f
    // from 10. So 9.994 gives "9.99", while 9.996 rounds up to "10.00" and keeps two decimals,
    // because the choice is made before rounding. Likewise 3.047 m imperial is 9.9967 ft, which
    // gives "10.00". Gain shows 20·log10 of the ratio: 0.5 gives −6.02, printed "-6.0". A fraction
    // is shown times 100: 0.25 gives "25.0".
    const Case cases[] = {
        {Model::distance, false, 27.4320011138916, "27.4", "m"},
        {Model::distance, true, 27.4320011138916, "90.0", "ft"},
        {Model::distance, false, 5.0, "5.00", "m"},
        {Model::distance, false, 9.994, "9.99", "m"},
        {Model::distance, false, 9.996, "10.00", "m"},
        {Model::distance, false, 0.0, "0.00", "m"},
        {Model::distance, false, distanceMaximum, "152.4", "m"},
        {Model::distance, true, 1.0, "3.28", "ft"},
        {Model::distance, true, 3.047, "10.00", "ft"},
        {Model::distance, true, 3.048, "10.0", "ft"}, // 9.99999999996 ft is 10 in single precision
        {Model::distance, true, distanceMaximum, "500.0", "ft"},
        {Model::gain, true, 0.0, "-\xe2\x88\x9e", "dB"},
        {Model::gain, true, 1.000000238418579, "0.0", "dB"},
        {Model::gain, true, 10.0, "20.0", "dB"},
        {Model::gain, true, 0.5, "-6.0", "dB"},
        {Model::gain, true, 0.00001, "-100.0", "dB"},
        {Model::attenuation, true, 1.5, "1.5", "dB"},
        {Model::attenuation, true, 18.0, "18.0", "dB"},
        {Model::temperature, true, 14.0, "57.2", "\xc2\xba" /* U+00BA */ "F"},
        {Model::temperature, false, 14.0, "14.0", "\xc2\xba" /* U+00BA */ "C"},
        {Model::fraction, true, 0.25, "25.0", "%"},
        {Model::percent, true, 74.0, "74.0", "%"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << static_cast<int> (c.model) << ", value " << c.value
                                         << (c.imperial ? ", imperial" : ", metric"));
        TestModel model (c.model, c.imperial);
        EXPECT_EQ (utf8 (c.text), model.formatText (c.value));
        EXPECT_EQ (utf8 (c.unit), model.unitSuffix());

        // Formatting the stored value must give the same text as formatting the same number passed
        // as an argument.
        model.value = c.value;
        EXPECT_EQ (utf8 (c.text), model.formatValueText());
    }
}

TEST (ParameterModel, FormattingRoundsLikePrintfInTheCLocale)
{
    // printf's "%.1f"/"%.2f" in the C locale is the reference for every text.
    ASSERT_NE (nullptr, std::setlocale (LC_ALL, "C"));
    // A fixed seed draws the same 20000 values on every run, and the value printed on a failure
    // reproduces it.
    std::mt19937 random (20240611);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0);
    std::uniform_int_distribution<int> exponent (-4, 6);

    const TestModel attenuation (Model::attenuation);
    const TestModel distance (Model::distance, false);

    for (int i = 0; i < 20000; ++i)
    {
        // Magnitudes run from about 1e-4 to just under 1e6, with both signs, so formatting is
        // checked outside the models' ranges and for negatives too.
        const double v = mantissa (random) * std::pow (10.0, exponent (random));
        // The reference formats the value narrowed to float, which the model's texts are required
        // to match. Formatting the full double would disagree near rounding steps.
        const auto d = static_cast<double> (static_cast<float> (v));
        char expected[128];

        std::snprintf (expected, sizeof (expected), "%.1f", d);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ (juce::String (expected), attenuation.formatText (v)) << v;

        std::snprintf (expected, sizeof (expected), d < 10.0 ? "%.2f" : "%.1f", d);
        ASSERT_EQ (juce::String (expected), distance.formatText (v)) << v;
    }

    // Exact ties round to even, as printf does.
    EXPECT_EQ (juce::String ("0.2"), attenuation.formatText (0.25));
    EXPECT_EQ (juce::String ("0.12"), distance.formatText (0.125));
}

//==============================================================================
TEST (ParameterModel, ParsesTextsPerKindAndUnits)
{
    // parsed is what parseText returns, with no clamping. stored is what setFromText leaves after
    // narrowing to float and clamping.
    struct Case
    {
        Model model;
        bool imperial;
        const char* text;
        double parsed;
        double stored; // NaN: the previous value stays
    };

    // A comma is read as a decimal point, text after a number is ignored ("1e" is 1), and text
    // with no number reads as 0. "1e39" and "inf" both parse to infinity yet store differently:
    // the maximum versus the previous value. So the outcome depends on whether the text spelled
    // out a non-finite value. Gain texts are decibels: "20" is 10^(20/20) = 10, while "30" gives
    // 31.6…, which is stored as the maximum 10.
    const Case cases[] = {
        {Model::distance, false, "12,5", 12.5, 12.5},
        {Model::distance, false, " 12.5 m", 12.5, 12.5},
        {Model::distance, false, "1e2", 100.0, 100.0},
        {Model::distance, false, "1e", 1.0, 1.0},
        {Model::distance, false, "abc", 0.0, 0.0},
        {Model::distance, false, "", 0.0, 0.0},
        {Model::distance, false, "-5", -5.0, 0.0},
        {Model::distance, false, "1000", 1000.0, distanceMaximum},
        {Model::distance, false, "1e39", infinity, distanceMaximum}, // finite, but beyond single precision
        {Model::distance, false, "inf", infinity, notANumber},
        {Model::distance, false, "-inf", -infinity, notANumber},
        {Model::distance, false, "nan", notANumber, notANumber},
        {Model::distance, true, "90", 27.432000000109728, 27.43199920654297},
        {Model::distance, true, "500 ft", 152.4000000006096, 152.39999389648438},
        {Model::distance, true, "32,8", static_cast<double> (32.8f) / 3.280839895,
         static_cast<double> (static_cast<float> (static_cast<double> (32.8f) / 3.280839895))},
        {Model::gain, true, "-6", static_cast<double> (std::pow (10.0f, -6.0f / 20.0f)),
         static_cast<double> (std::pow (10.0f, -6.0f / 20.0f))},
        {Model::gain, true, "-inf", 0.0, 0.0},
        {Model::gain, true, "-INF", 0.0, 0.0},
        {Model::gain, true, "-\xe2\x88\x9e", 0.0, 0.0},
        {Model::gain, true, " -inf dB", 0.0, 0.0},
        {Model::gain, true, "-\xe2\x88\x9e dB", 1.0, 1.0}, // no number in front: 0 dB
        {Model::gain, true, "0", 1.0, 1.0},
        {Model::gain, true, "0,0 dB", 1.0, 1.0},
        {Model::gain, true, "20", 10.0, 10.0},
        {Model::gain, true, "30", static_cast<double> (std::pow (10.0f, 1.5f)), 10.0},
        {Model::gain, true, "1000", infinity, 10.0}, // overflows single precision: still the most
        {Model::gain, true, "inf", infinity, notANumber},
        {Model::gain, true, "nan", notANumber, notANumber},
        {Model::attenuation, true, "3,5", 3.5, 3.5},
        {Model::attenuation, true, "-3 dB", -3.0, 0.0},
        {Model::attenuation, true, "20", 20.0, 18.0},
        {Model::temperature, true, "57.2", 14.000000953674316, 14.000000953674316},
        {Model::temperature, true, "212", 100.0, 50.0},
        {Model::temperature, false, "14,5", 14.5, 14.5},
        {Model::fraction, true, "25 %", 0.25, 0.25},
        {Model::percent, true, "74", 74.0, 74.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << static_cast<int> (c.model) << ", text \"" << c.text
                                         << (c.imperial ? "\", imperial" : "\", metric"));
        TestModel model (c.model, c.imperial);
        // parseText is checked first, then setFromText on the same model. When stored is NaN, the
        // value from before the call is the expectation.
        expectSameNumber (c.parsed, model.parseText (utf8 (c.text)));

        const double before = model.value.load();
        model.setFromText (utf8 (c.text));
        expectSameNumber (std::isnan (c.stored) ? before : c.stored, model.value.load());
    }
}

TEST (ParameterModel, NormalisedValueForTextIsNotClampedAboveTheRange)
{
    struct Case
    {
        Model model;
        bool imperial;
        const char* text;
        double normalised, tolerance;
    };

    // Above the range, the normalised value keeps growing: 1000 m gives about 2.12. Below the
    // range it stays at 0. Gain "0" and the text with no leading number both give 0.5623…, the
    // position of a gain of 1 and the same as the gain default in the single-precision test.
    const Case cases[] = {
        {Model::distance, false, "1000", 2.1222963, 1e-7},
        {Model::distance, false, "12.5", 0.36776, 1e-5},
        {Model::distance, true, "500", 1.0, 1e-9},
        {Model::distance, true, "500 ft", 1.0, 1e-9},
        {Model::gain, true, "20", 0.99998842, 1e-8},
        {Model::gain, true, "-inf", 0.0, 0.0},
        {Model::gain, true, "0", 0.56233481, 1e-8},
        {Model::gain, true, "-\xe2\x88\x9e dB", 0.56233481, 1e-8},
        {Model::attenuation, true, "-1", 0.0, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const TestModel model (c.model, c.imperial);
        EXPECT_NEAR (c.normalised, model.normalisedForText (utf8 (c.text)), c.tolerance);
    }

    // No value for a text that denotes none, so the caller keeps its own.
    for (const char* text : {"nan", "inf", "-inf", " Inf m"})
        EXPECT_TRUE (std::isnan (TestModel (Model::distance).normalisedForText (text))) << text;
}

TEST (ParameterModel, DisplayValuesFollowTheUnits)
{
    TestModel distance (Model::distance, true);
    // The imperial display scales the default by 3.280839895 and narrows it to float. Flipping the
    // flag changes both the display and the suffix on the next call, with no other step.
    EXPECT_EQ (static_cast<float> (distanceDefault * 3.280839895), distance.getDisplayValue());
    distance.imperial = false;
    EXPECT_EQ (static_cast<float> (distanceDefault), distance.getDisplayValue());
    EXPECT_EQ (juce::String ("m"), distance.unitSuffix());

    const TestModel gain (Model::gain);
    // Gain is displayed as decibels in float, so a gain of zero gives float minus infinity.
    // Attenuation is passed through unchanged.
    EXPECT_EQ (static_cast<float> (20.0 * std::log10 (0.5)), gain.toDisplay (0.5));
    EXPECT_EQ (-std::numeric_limits<float>::infinity(), gain.toDisplay (0.0));
    EXPECT_EQ (2.5f, TestModel (Model::attenuation).toDisplay (2.5));
}

//==============================================================================
// A host may run in a locale whose decimal separator is a comma; texts must
// still read "27.4 m", and "27.4" must still parse.
class ParameterModelInACommaLocale : public testing::Test
{
protected:
    // The search runs once for the whole suite. An empty name means no comma locale could be found
    // or made, and every test then skips.
    static void SetUpTestSuite() { localeName = findCommaLocale(); }

    static void TearDownTestSuite()
    {
        std::setlocale (LC_ALL, "C");

        // compiledLocales is set as soon as the folder exists, so a folder left by a failed
        // localedef is removed too. LOCPATH is cleared so later setlocale calls stop looking in
        // it.
        if (compiledLocales != juce::File())
        {
            ::unsetenv ("LOCPATH");
            compiledLocales.deleteRecursively();
        }
    }

    void SetUp() override
    {
        if (localeName.empty())
            GTEST_SKIP() << "no locale with a decimal comma is available";

        // The printf check rejects a locale that setlocale accepts but that does not make printf
        // write a comma, which would let the tests pass without testing anything.
        ASSERT_NE (nullptr, std::setlocale (LC_ALL, localeName.c_str()));
        char check[32];
        std::snprintf (check, sizeof (check), "%.1f", 27.4);
        ASSERT_STREQ ("27,4", check) << "the locale must make printf write a comma";
    }

    // Each test returns the process to the C locale, so other suites in the same binary see the
    // usual point.
    void TearDown() override { std::setlocale (LC_ALL, "C"); }

private:
    static bool isCommaLocale (const char* name)
    {
        // A failed setlocale leaves the locale as it was. A successful probe switches back to C
        // before returning, so the search itself never leaves a comma locale set.
        if (std::setlocale (LC_ALL, name) == nullptr)
            return false;

        const bool hasComma = std::string (std::localeconv()->decimal_point) == ",";
        std::setlocale (LC_ALL, "C");
        return hasComma;
    }

    static std::string findCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"})
            if (isCommaLocale (name))
                return name;

        // Compile one into a private folder when the system has the locale
        // sources but no compiled German locale.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("brevolta_locales", {}, false);

        if (!folder.createDirectory())
            return {};

        compiledLocales = folder;

        // localedef writes the compiled locale into the temporary folder. Its output is discarded
        // and only its exit status is checked.
        const auto command = "localedef -i de_DE -f UTF-8 '" +
                             folder.getChildFile ("de_DE.UTF-8").getFullPathName().toStdString() +
                             "' >/dev/null 2>&1";

        if (std::system (command.c_str()) != 0)
            return {};

        ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        // With LOCPATH pointing at the folder, the compiled locale is looked up by name. It is
        // probed again because a zero exit status alone does not prove that setlocale accepts it.
        return isCommaLocale ("de_DE.UTF-8") ? "de_DE.UTF-8" : std::string();
    }

    static inline std::string localeName;
    static inline juce::File compiledLocales;
};

TEST_F (ParameterModelInACommaLocale, TextsAndParsingIgnoreTheLocale)
{
    // Under the comma locale, texts still use a point and parsing still accepts both separators.
    // Parsed values are narrowed to float, so "27.4 m" yields 27.4f widened, while 12.5 and 100
    // are exact.
    TestModel distance (Model::distance, false);
    EXPECT_EQ (juce::String ("27.4"), distance.formatText (27.4320011138916));
    EXPECT_EQ (juce::String ("5.00"), distance.formatText (5.0));
    EXPECT_EQ (static_cast<double> (27.4f), distance.parseText ("27.4 m"));
    EXPECT_EQ (12.5, distance.parseText ("12,5"));
    EXPECT_EQ (100.0, distance.parseText ("1e2"));

    distance.imperial = true;
    EXPECT_EQ (juce::String ("90.0"), distance.formatText (27.4320011138916));

    const TestModel gain (Model::gain);
    EXPECT_EQ (juce::String ("-6.0"), gain.formatText (0.5));
    // The expected gain is computed in float as 10^(−0.3), matching the parser's single-precision
    // result for −6 dB.
    EXPECT_EQ (static_cast<double> (std::pow (10.0f, -0.3f)), gain.parseText ("-6.0 dB"));
}
