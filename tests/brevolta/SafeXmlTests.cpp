/*
 * Checks SafeXml's screening of XML text through a table of named cases. Each case gives a text, a
 * nesting limit and whether isPlainAndShallow must accept it. The cases cover depth at and one
 * past the limit, and markup that must not count as nesting: self-closing tags, siblings, angle
 * brackets in quotes, comments and CDATA. They also cover any DOCTYPE or entity declaration,
 * including one hidden behind a comment or instruction that only seems to close. A separate test
 * checks that parse gives an element only for text that is accepted and well formed.
 */
#include "SafeXml.h"

#include <gtest/gtest.h>

using namespace brevolta;

namespace
{
// Gives depth levels opened and then closed in one string; for example, nested (3) is
// <a><a><a></a></a></a>, three levels deep.
juce::String nested (int depth, const juce::String& name = "a")
{
    // Built in one piece: the cases are made when the program starts, also in
    // every child process that a death test starts.
    return juce::String::repeatedString ("<" + name + ">", depth) +
           juce::String::repeatedString ("</" + name + ">", depth);
}

struct XmlCase
{
    const char* name;
    juce::String text;
    int maxDepth;
    bool accepted;
};

// Lets gtest name a case in failure messages instead of printing its text, which for the 21
// 000-level case would be huge.
void PrintTo (const XmlCase& c, std::ostream* os)
{
    *os << c.name;
}

class SafeXmlCases : public ::testing::TestWithParam<XmlCase>
{
};

TEST_P (SafeXmlCases, AcceptsOnlyPlainShallowText)
{
    const auto& c = GetParam();
    EXPECT_EQ (SafeXml::isPlainAndShallow (c.text, c.maxDepth), c.accepted);
}

const juce::String selfReferringEntity =
    R"(<!DOCTYPE Root [<!ENTITY loop "1&loop;">]><Root distance="&loop;"/>)";

// The last lambda turns each case's name into its test name, so names must stay unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Texts, SafeXmlCases,
    ::testing::Values (
        XmlCase{"OneElement", R"(<?xml version="1.0"?><Root version="2" id="Brv001"/>)", 1, true},
        XmlCase{"ChildrenWithinTheLimit", "<p><v name=\"units\" val=\"x\"/><v/></p>", 2, true},
        XmlCase{"NestingAtTheLimit", nested (8), 8, true},
        XmlCase{"NestingOneBeyondTheLimit", nested (9), 8, false},
        XmlCase{"SelfClosingTagsDoNotNest", "<a>" + juce::String::repeatedString ("<b/>", 100) + "</a>", 2,
                true},
        XmlCase{"SiblingsDoNotNest", "<a>" + juce::String::repeatedString ("<b>x</b>", 100) + "</a>", 2, true},
        XmlCase{"QuotedAnglesInAttributes", R"(<a x="/>" y='<b><c><d>'><b/></a>)", 2, true},
        XmlCase{"MarkupInCommentsAndCdata", "<a><!-- <b><c><!DOCTYPE --><![CDATA[<b><c><d>]]></a>", 1, true},
        XmlCase{"Doctype", "<!DOCTYPE Root><Root/>", 8, false},
        XmlCase{"DoctypeInLowerCase", "<!doctype Root><Root/>", 8, false},
        XmlCase{"SelfReferringEntity", selfReferringEntity, 8, false},
        XmlCase{"SystemEntity", R"(<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES/>)", 8, false},
        XmlCase{"DeclarationAfterTheRoot", "<a/><!ENTITY x \"y\">", 8, false},
        // The parser ends a comment or an instruction only at a terminator
        // after its whole opener; what it reads next must not hide in a quote.
        XmlCase{"DoctypeAfterACommentThatDoesNotCloseAtOnce",
                R"(<!--> <a x=" --> <!DOCTYPE R [<!ENTITY loop '1&loop;'>]><R y="&loop;"/>)", 8, false},
        XmlCase{"DoctypeAfterAnInstructionThatDoesNotCloseAtOnce",
                R"(<?> <a x=" ?> <!DOCTYPE R [<!ENTITY loop '1&loop;'>]><R y="&loop;"/>)", 8, false},
        XmlCase{"EmptyCommentAndInstruction", "<?xml version=\"1.0\"?><!----><?x?><a/>", 1, true},
        XmlCase{"StrayClosingTagsMakeNoRoom", juce::String::repeatedString ("</a>", 50) + nested (9), 8, false},
        XmlCase{"DeepNestingOfAStateSizedText", nested (21000), 16, false},
        XmlCase{"TextEndingInsideATag", "<a><b x=\"", 8, true}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SafeXml, ParsesWhatItAcceptsAndNothingElse)
{
    const auto root = SafeXml::parse (R"(<Root version="2" id="Brv001" distance="27.4"/>)", 1);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("id"), "Brv001");

    // A self-referring entity is refused by parse just as by isPlainAndShallow, so no element
    // comes back.
    EXPECT_EQ (SafeXml::parse (selfReferringEntity, 8), nullptr);
    // Three levels is one beyond the limit of 2, so even well-formed text gives no element.
    EXPECT_EQ (SafeXml::parse (nested (3), 2), nullptr);
    // The closing tag does not match its opener, so parse gives nothing even though the depth is
    // within 8.
    EXPECT_EQ (SafeXml::parse ("<a><b></a>", 8), nullptr);
}
} // namespace
