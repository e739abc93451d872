// The editor's numbers must read the same in every host: printf's texts in
// the "C" locale, also when the host has set a locale with a decimal comma.

#include "CommaLocale.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace brevolta;

namespace
{
// Built once, on the first call. The list mixes signed zeros, values at or near a rounding step
// for %.0f or %.1f (0.05, 0.25, 2.5, 999.95, 123456.5), values where %g switches to an exponent,
// the extremes of double, and infinities and NaNs of both signs.
const std::vector<double>& sampleNumbers()
{
    static const std::vector<double> numbers = {0.0,
                                                -0.0,
                                                27.432,
                                                27.4320011138916,
                                                0.05,
                                                0.25,
                                                2.5,
                                                -7.16,
                                                999.95,
                                                999.99,
                                                1234.5678,
                                                12345000.0,
                                                -130.53,
                                                1.0e-5,
                                                1.0e20,
                                                123456.5,
                                                std::numeric_limits<double>::max(),
                                                std::numeric_limits<double>::denorm_min(),
                                                std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity(),
                                                std::numeric_limits<double>::quiet_NaN(),
                                                -std::numeric_limits<double>::quiet_NaN()};
    return numbers;
}

// The buffer has to hold %.0f and %.1f of the largest double, which prints 309 integer digits. 512
// bytes leaves room for the sign and the fraction.
std::string printed (const char* format, double number)
{
    char text[512];
    std::snprintf (text, sizeof (text), format, number);
    return text;
}

// One sample and the three texts printf gives for it with %.0f, %.1f and %g, the forms
// NumberText::fixed and NumberText::general are compared with.
struct Expected
{
    double number;
    std::string fixed0, fixed1, general;
};

// printf's own texts, taken in the "C" locale.
std::vector<Expected> printfTexts()
{
    // Only the numeric category is set, so the expected texts use a point whatever locale earlier
    // code left behind.
    std::setlocale (LC_NUMERIC, "C");
    std::vector<Expected> texts;

    for (auto number : sampleNumbers())
        texts.push_back (
            {number, printed ("%.0f", number), printed ("%.1f", number), printed ("%g", number)});

    return texts;
}

void expectPrintfTexts (const std::vector<Expected>& expected)
{
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.fixed1);
        EXPECT_EQ (NumberText::fixed (e.number, 0).toStdString(), e.fixed0);
        EXPECT_EQ (NumberText::fixed (e.number, 1).toStdString(), e.fixed1);
        EXPECT_EQ (NumberText::general (e.number).toStdString(), e.general);
    }
}
} // namespace

TEST (NumberText, WritesWhatPrintfWritesInTheCLocale)
{
    expectPrintfTexts (printfTexts());

    EXPECT_EQ (NumberText::fixed (27.432, 1), "27.4");
    EXPECT_EQ (NumberText::general (1234.5678), "1234.57");
    EXPECT_EQ (NumberText::general (12345000.0), "1.2345e+07");
    EXPECT_EQ (NumberText::fixed (-std::numeric_limits<double>::infinity(), 0), "-inf");
}

TEST (NumberText, IgnoresALocaleWithADecimalComma)
{
    // The expectations are taken before the comma scope opens. If they were built after it, they
    // would hold commas and the comparison would prove nothing.
    const auto expected = printfTexts();
    const CommaLocale::Scope comma;

    if (!comma.isActive())
        GTEST_SKIP() << "no locale with a decimal comma is available";

    // Confirms that the scope really changed printf's output, so the checks that follow run
    // against a comma locale and cannot pass trivially.
    ASSERT_EQ (printed ("%.1f", 27.4), "27,4");
    expectPrintfTexts (expected);
}
