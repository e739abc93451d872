// The expat reader that every XML text from outside goes through: what it
// takes, what it refuses, and that it stays within a small stack whatever
// the text. Texts that once got past a check in front of JUCE's parser, or
// hung or crashed that parser, are among the cases.

#include "SmallStackThread.h"
#include "XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brevolta;

namespace
{
// Joins count copies of piece, and a count of zero gives an empty string. Reserving the whole size
// first lets the 16000-fold texts below be built with a single allocation.
std::string repeated (const std::string& piece, int count)
{
    std::string text;
    text.reserve (piece.size() * (size_t)count);

    for (int i = 0; i < count; ++i)
        text += piece;

    return text;
}

// Puts depth opening tags before the same number of closing tags. For example, nested (2) gives
// "<a><a></a></a>", a whole text whose deepest element is at depth 2.
std::string nested (int depth, const std::string& name = "a")
{
    return repeated ("<" + name + ">", depth) + repeated ("</" + name + ">", depth);
}

/** Enough levels to overflow a host's stack in a parser that recurses. */
constexpr int hiddenLevels = 16000;

/** Records what a parse reports, as text. */
class Recorder : public XmlReader::Events
{
public:
    // Only a view is kept, so the text given here must outlive the recorder. The begin and end
    // offsets reported by the reader index into this text.
    explicit Recorder (std::string_view textToRecord) : textRead (textToRecord) {}

    // The attributes are walked two pointers at a time, name then value, until a null name ends
    // the list. The begin offset is pushed so that the matching endElement can cut out this
    // element's bytes. Returning true lets the read go on.
    bool startElement (const XmlReader::Element& e) override
    {
        log += "<" + std::string (e.name) + "@" + std::to_string (e.depth);

        for (auto* a = e.attributes; *a != nullptr; a += 2)
            log += " " + std::string (a[0]) + "=" + a[1];

        log += ">";
        begins.push_back (e.begin);
        return true;
    }

    // Elements end in the reverse order of their start, so begins.back () is always this element's
    // own begin. end is one past its last byte. For example, "<c/>" starting at 10 ends at 14 and
    // gives 4 bytes.
    bool endElement (std::string_view name, int depth, size_t end) override
    {
        log += "</" + std::string (name) + "@" + std::to_string (depth) + ">";
        elements.push_back (std::string (textRead.substr (begins.back(), end - begins.back())));
        begins.pop_back();
        return true;
    }

    bool text (std::string_view piece, int depth) override
    {
        log += "[" + std::string (piece) + "@" + std::to_string (depth) + "]";
        return true;
    }

    std::string_view textRead;
    std::string log;
    std::vector<size_t> begins;
    std::vector<std::string> elements; // each element's own bytes, in the order they end
};

// maxDepth is the limit passed to read, and accepted is the result the case expects. name becomes
// the test's name.
struct XmlCase
{
    const char* name;
    std::string text;
    int maxDepth;
    bool accepted;
};

// Printing only the name keeps the texts of up to 16000 levels out of gtest's failure messages.
void PrintTo (const XmlCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlReaderCases : public ::testing::TestWithParam<XmlCase>
{
};

// The entity's replacement text names the entity itself, so expanding it would never end.
const std::string selfReferringEntity = R"(<!DOCTYPE Root [<!ENTITY loop "1&loop;">]><Root distance="&loop;"/>)";
// An unclosed root start tag put in front of many texts below, so that the nesting which follows
// sits inside a root.
const std::string state = R"(<Root version="2" id="Brv001" distance="5">)";

// NestingAtTheLimit and NestingOneBeyondTheLimit show that the root counts as depth 1 and a depth
// equal to maxDepth is still taken. A declared encoding other than UTF-8 does not make the text
// refused.
std::vector<XmlCase> cases()
{
    return {
        {"OneElement", R"(<?xml version="1.0" encoding="UTF-8"?> <Root version="2" id="Brv001"/>)", 1, true},
        {"ChildrenWithinTheLimit", "<p><v name=\"units\" val=\"x\"/><v/></p>", 2, true},
        {"NestingAtTheLimit", nested (8), 8, true},
        {"NestingOneBeyondTheLimit", nested (9), 8, false},
        {"SelfClosingTagsDoNotNest", "<a>" + repeated ("<b/>", 100) + "</a>", 2, true},
        {"SiblingsDoNotNest", "<a>" + repeated ("<b>x</b>", 100) + "</a>", 2, true},
        {"QuotedAnglesInAttributes", R"(<a x="/>" y='&lt;b>&lt;c>&lt;d>'><b/></a>)", 2, true},
        {"AnOpenAngleInAnAttribute", R"(<a y='<b><c><d>'><b/></a>)", 8, false},
        {"MarkupInCommentsAndCdata", "<a><!-- <b><c><!DOCTYPE --><![CDATA[<b><c><d>]]></a>", 1, true},
        {"Doctype", "<!DOCTYPE Root><Root/>", 8, false},
        {"DoctypeInLowerCase", "<!doctype Root><Root/>", 8, false},
        {"SelfReferringEntity", selfReferringEntity, 8, false},
        {"SystemEntity", R"(<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES/>)", 8, false},
        {"AnUndeclaredEntity", "<a>&loop;</a>", 8, false},
        // What follows the root element is never read, as JUCE never read it.
        {"DeclarationAfterTheRoot", "<a/><!ENTITY x \"y\">", 8, true},
        {"DoctypeAfterTheRoot", "<a/><!DOCTYPE a [<!ENTITY loop '1&loop;'>]>", 8, true},
        {"DoctypeAfterACommentThatDoesNotCloseAtOnce",
         R"(<!--> <a x=" --> <!DOCTYPE R [<!ENTITY loop '1&loop;'>]><R y="&loop;"/>)", 8, false},
        {"DoctypeAfterAnInstructionThatDoesNotCloseAtOnce",
         R"(<?> <a x=" ?> <!DOCTYPE R [<!ENTITY loop '1&loop;'>]><R y="&loop;"/>)", 8, false},
        {"EmptyCommentAndInstruction", "<?xml version=\"1.0\"?><!----><?x?><a/>", 1, true},
        {"StrayClosingTags", repeated ("</a>", 50) + nested (9), 8, false},
        {"DeepNestingOfAStateSizedText", nested (21000), 16, false},
        {"TextEndingInsideATag", "<a><b x=\"", 8, false},
        {"TextEndingInsideTheRoot", "<a><b/>", 8, false},
        {"NothingButBlanks", " \r\n", 8, false},
        {"Nothing", "", 8, false},
        {"AnEncodingThatIsNotUtf8IsNotTaken", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", 1, true},
        {"BlanksBeforeTheDeclaration", "\r\n  <?xml version=\"1.0\"?><a/>", 1, true},
        {"DamagedUtf8", "<a x=\"\xc3\"/>", 1, false},
        {"AnEncodedSurrogate", "<a x=\"\xed\xa0\x80\"/>", 1, false},

        // An instruction inside an element made JUCE's parser loop for ever.
        {"AnInstructionInsideAnElement", state + "<?x?>y</Root>", 8, true},
        {"AnInstructionInsideAPropertiesElement", "<PROPERTIES><?x?>y</PROPERTIES>", 8, true},

        // Nesting hidden from the old check in front of JUCE's recursive parser.
        {"AQuoteInsideATag", state + "<a \"" + repeated ("<b>", hiddenLevels), 8, false},
        {"AnApostropheInsideATag", state + repeated ("<a'>", hiddenLevels), 8, false},
        {"AnInstructionInsideATag", state + repeated ("<a<?/>?>>", hiddenLevels), 8, false},
        {"ACommentInsideATag", state + repeated ("<a <!--/>-->>", hiddenLevels), 8, false},
        {"ACommentBeforeATagName", state + repeated ("<<!--/>-->a>", hiddenLevels), 8, false},
        {"AnAmpersandBeforeAComment", state + "&<!--;" + repeated ("<b>", hiddenLevels) + "-->", 8, false},
        {"AnAmpersandBeforeAnInstruction", state + "&<?;" + repeated ("<b>", hiddenLevels) + "?>", 8, false},
        {"AnAmpersandInAnAttribute", "<Root x=\"&\";\">" + repeated ("<b>", hiddenLevels), 8, false},
        {"PlainNestingOneBeyondTheLimit", state + nested (8, "b") + "</Root>", 8, false},

        // Texts that end inside a character reference: JUCE's parser read
        // past their end.
        {"EndingInsideAReferenceInText", "<a>&#x", 8, false},
        {"EndingInsideAReferenceInAnAttribute", "<a x=\"&#x", 8, false},
        {"EndingInsideADecimalReference", "<a>&#", 8, false},
        {"AReferenceToNothing", "<a>&#0;</a>", 8, false},
    };
}

TEST_P (XmlReaderCases, TakesOnlyWholeShallowTextWithoutADtd)
{
    const auto& c = GetParam();
    Recorder recorder (c.text);
    // The log is cut to 200 characters so that a failing case with a huge text still prints a
    // short message.
    EXPECT_EQ (XmlReader::read (c.text, c.maxDepth, recorder), c.accepted) << recorder.log.substr (0, 200);
}

INSTANTIATE_TEST_SUITE_P (Texts, XmlReaderCases, ::testing::ValuesIn (cases()),
                          [] (const auto& target) { return std::string (target.param.name); });

TEST (XmlReader, EveryTextIsReadWithinASmallStack)
{
    // A quarter of the smallest stack a host restores state on: the parser
    // does not recurse on nesting, so no text needs more.
    std::vector<std::string> outcomes;
    // The texts are built before the thread starts, so only the reading has to fit within the
    // small stack.
    const auto all = cases();

    // Everything is captured by reference, and outcomes are compared only once the thread has
    // returned. The lambda pushes one outcome per case, in the order of all.
    ASSERT_TRUE (runOnThreadWithStack (hostThreadStackBytes / 4,
                                       [&]
                                       {
                                           for (const auto& c : all)
                                           {
                                               // The plain Events base is used, and accepted cases
                                               // must still be taken with it, so its default
                                               // handlers have to let every event through.
                                               XmlReader::Events ignoring;
                                               const auto accepted = XmlReader::read (c.text, c.maxDepth, ignoring);
                                               outcomes.push_back (std::string (c.name) +
                                                                   (accepted ? " taken" : " refused"));
                                           }
                                       }));

    // Checking the count first keeps the indexing below in range if the thread stopped early.
    ASSERT_EQ (outcomes.size(), all.size());

    // Each outcome is compared as a "name taken" or "name refused" string, so a failure names the
    // case that differs.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ (outcomes[i], std::string (all[i].name) + (all[i].accepted ? " taken" : " refused"));
}

TEST (XmlReader, ReportsElementsAttributesAndTextAsJuceKeptThem)
{
    // The trailing "<junk" after the root is never read, so the text is still taken. Both entity
    // and character references in attributes come out decoded. A limit of 3 fits e, which is
    // exactly at depth 3.
    const std::string text = "<?xml version=\"1.0\"?>\r\n<r a=\"1 &amp; 2\" b='&#x41;'>\r\n  <c/>\r\n  "
                             "<d>x <!-- note --> y<e>z</e></d><![CDATA[ ]]><?pi?>  </r>  <junk";
    Recorder recorder (text);
    ASSERT_TRUE (XmlReader::read (text, 3, recorder));

    // Pieces of text that are all blanks count for nothing, but a CDATA
    // section always counts; comments and instructions are left out.
    EXPECT_EQ (recorder.log, "<r@1 a=1 & 2 b=A><c@2></c@2><d@2>[x  y@2]<e@3>[z@3]</e@3></d@2>[ @1]</r@1>");
    // Elements are recorded as they end, so the order is c, e, d and then the root r.
    ASSERT_EQ (recorder.elements.size(), 4u);
    EXPECT_EQ (recorder.elements[0], "<c/>");
    EXPECT_EQ (recorder.elements[1], "<e>z</e>");
    EXPECT_EQ (recorder.elements[2], "<d>x <!-- note --> y<e>z</e></d>");
    EXPECT_EQ (recorder.elements[3].substr (0, 3), "<r ");
}

TEST (XmlReader, AnEventMayRefuseTheText)
{
    struct RefusingSecondLevel : XmlReader::Events
    {
        // Refusing every element at depth 2 or deeper fails the first text, where b is at depth 2.
        // The second text has only the root, so it is taken.
        bool startElement (const XmlReader::Element& e) override { return e.depth < 2; }
    } events;

    EXPECT_FALSE (XmlReader::read ("<a><b/></a>", 8, events));
    EXPECT_TRUE (XmlReader::read ("<a>text</a>", 8, events));
}

TEST (XmlReader, BytesAreCutAtANulAndDecodedAsJuceDecodedAFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool byteOrderMarks;
        std::optional<std::string> text;
    };

    using namespace std::string_literals;

    // text is nullopt where the bytes cannot be decoded, as with a lone UTF-16 surrogate. Decoding
    // stops at the first NUL. A byte-order mark is dropped only when byteOrderMarks is true, and
    // an odd last UTF-16 byte is ignored.
    const Case cases[] = {
        {"plain", "<a/>", true, "<a/>"},
        {"a NUL ends the text", "<a>&#x\0<b/></a>"s, true, "<a>&#x"},
        {"a NUL first", "\0<a/>"s, true, ""},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbf<a/>", true, "<a/>"},
        {"nothing but a UTF-8 byte-order mark", "\xef\xbb\xbf", true, ""},
        {"half a UTF-8 byte-order mark", "\xef\xbb", true, "\xef\xbb"},
        {"a byte-order mark kept where none is taken", "\xef\xbb\xbf<a/>", false, "\xef\xbb\xbf<a/>"},
        {"UTF-16, little-endian", "\xff\xfe<\0a\0/\0>\0"s, true, "<a/>"},
        {"UTF-16, big-endian, beyond the first plane", "\xfe\xff\0<\xd8\x3d\xde\x00\0>"s, true,
         "<\xf0\x9f\x98\x80>"},
        {"UTF-16 with an odd last byte", "\xff\xfe<\0a\0/\0>\0x"s, true, "<a/>"},
        {"UTF-16 up to a NUL", "\xff\xfe<\0\0\0a\0"s, true, "<"},
        {"UTF-16 with a lone high surrogate", "\xff\xfe<\0\x3d\xd8>\0"s, true, std::nullopt},
        {"UTF-16 with a lone low surrogate", "\xff\xfe<\0\x00\xde>\0"s, true, std::nullopt},
        {"UTF-16 ending in a high surrogate", "\xff\xfe<\0\x3d\xd8"s, true, std::nullopt},
        {"nothing but a UTF-16 byte-order mark", "\xff\xfe", true, ""},
        {"no bytes", "", true, ""},
    };

    for (const auto& c : cases)
    {
        // Tags any failure with the case's name, since all the cases run in one test.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (XmlReader::textFromBytes (c.bytes.data(), c.bytes.size(), c.byteOrderMarks), c.text);
    }
}
} // namespace
