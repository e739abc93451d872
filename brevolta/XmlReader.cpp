#include "XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace brevolta::XmlReader
{
namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Parse
{
    Parse (XML_Parser parserToUse, Events& eventsToTell, int deepest, std::size_t offset)
        : parser (parserToUse), events (eventsToTell), maxDepth (deepest), textOffset (offset)
    {
    }

    XML_Parser parser;
    Events& events;
    int maxDepth;
    std::size_t textOffset;

    int depth = 0;
    bool refused = false;
    bool rootEnded = false;

    /** The end of each open start tag: an empty-element tag's end event
        has no bytes of its own. */
    std::vector<std::size_t> startTagEnds;

    std::string pendingText;
    bool pendingTextCounts = false;
    bool inCdata = false;

    void refuse()
    {
        if (!refused)
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    std::size_t position() const { return textOffset + (std::size_t)XML_GetCurrentByteIndex (parser); }

    /** Hands on the text read since the last tag, unless it is all blanks. */
    bool flushText()
    {
        const auto counts = pendingTextCounts;
        pendingTextCounts = false;

        if (!counts)
        {
            pendingText.clear();
            return true;
        }

        const auto accepted = events.text (pendingText, depth);
        pendingText.clear();
        return accepted;
    }
};

Parse& parseOf (void* userData)
{
    return *static_cast<Parse*> (userData);
}

void XMLCALL onStartElement (void* userData, const XML_Char* name, const XML_Char** attributes)
{
    auto& p = parseOf (userData);

    if (p.refused || p.rootEnded)
        return;

    // Counted here, before anything else sees the element: expat itself keeps
    // its open tags on the heap, so only this bound keeps them few.
    if (!p.flushText() || ++p.depth > p.maxDepth)
        return p.refuse();

    const auto begin = p.position();
    const auto end = begin + (std::size_t)XML_GetCurrentByteCount (p.parser);
    p.startTagEnds.push_back (end);

    if (!p.events.startElement ({name, attributes, p.depth, begin, end}))
        p.refuse();
}

void XMLCALL onEndElement (void* userData, const XML_Char* name)
{
    auto& p = parseOf (userData);

    if (p.refused || p.rootEnded)
        return;

    if (!p.flushText())
        return p.refuse();

    const auto count = (std::size_t)XML_GetCurrentByteCount (p.parser);
    const auto end = count > 0 ? p.position() + count : p.startTagEnds.back();
    p.startTagEnds.pop_back();

    if (!p.events.endElement (name, p.depth, end))
        return p.refuse();

    if (--p.depth == 0)
    {
        // What follows the root element is never read.
        p.rootEnded = true;
        XML_StopParser (p.parser, XML_FALSE);
    }
}

void XMLCALL onCharacters (void* userData, const XML_Char* text, int length)
{
    auto& p = parseOf (userData);

    if (p.refused || p.rootEnded || p.depth == 0)
        return;

    p.pendingText.append (text, (std::size_t)length);

    if (p.inCdata)
        return;

    for (int i = 0; i < length && !p.pendingTextCounts; ++i)
        p.pendingTextCounts = !isBlank (text[i]);
}

void XMLCALL onStartCdata (void* userData)
{
    auto& p = parseOf (userData);

    if (p.refused || p.rootEnded)
        return;

    if (!p.flushText())
        return p.refuse();

    p.inCdata = true;
}

void XMLCALL onEndCdata (void* userData)
{
    auto& p = parseOf (userData);

    if (p.refused || p.rootEnded)
        return;

    // A CDATA section is a piece of text of its own, whatever it holds.
    p.inCdata = false;
    p.pendingTextCounts = p.depth > 0;

    if (!p.flushText())
        p.refuse();
}

void XMLCALL onStartDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // None of our documents has a DTD: the parse ends before it declares
    // anything (an entity that refers to itself, a SYSTEM id naming a file).
    parseOf (userData).refuse();
}

void appendUtf8 (std::string& out, unsigned int c)
{
    if (c < 0x80)
    {
        out += (char)c;
    }
    else if (c < 0x800)
    {
        out += (char)(0xc0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char)(0xe0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3f));
        out += (char)(0x80 | (c & 0x3f));
    }
    else
    {
        out += (char)(0xf0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3f));
        out += (char)(0x80 | ((c >> 6) & 0x3f));
        out += (char)(0x80 | (c & 0x3f));
    }
}

std::optional<std::string> fromUtf16 (const unsigned char* bytes, std::size_t size, bool bigEndian)
{
    // An odd last byte is no character: JUCE's reader left it out too.
    size -= size % 2;

    std::string text;
    text.reserve (size);

    for (std::size_t i = 0; i < size; i += 2)
    {
        auto unit = [&] (std::size_t at)
        { return bigEndian ? (unsigned int)(bytes[at] << 8 | bytes[at + 1]) : (unsigned int)(bytes[at + 1] << 8 | bytes[at]); };

        auto c = unit (i);

        if (c == 0)
            break;

        if (c >= 0xdc00 && c < 0xe000)
            return {};

        if (c >= 0xd800 && c < 0xdc00)
        {
            if (i + 3 >= size)
                return {};

            const auto low = unit (i + 2);

            if (low < 0xdc00 || low >= 0xe000)
                return {};

            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }

        appendUtf8 (text, c);
    }

    return text;
}
} // namespace

const char* Element::findAttribute (std::string_view attributeName) const noexcept
{
    for (auto* a = attributes; a[0] != nullptr; a += 2)
        if (attributeName == a[0])
            return a[1];

    return nullptr;
}

bool read (std::string_view text, int maxDepth, Events& events)
{
    std::size_t start = 0;

    while (start < text.size() && isBlank (text[start]))
        ++start;

    if (text.size() - start > (std::size_t)INT_MAX)
        return false;

    // The encoding is given, so that one that a declaration names (JUCE's
    // reader ignored it) neither refuses the text nor changes how it reads.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                  &XML_ParserFree);

    if (parser == nullptr)
        return false;

    Parse parse (parser.get(), events, maxDepth, start);
    parse.startTagEnds.reserve ((std::size_t)std::max (0, std::min (maxDepth, 64)));

    XML_SetUserData (parser.get(), &parse);
    XML_SetElementHandler (parser.get(), onStartElement, onEndElement);
    XML_SetCharacterDataHandler (parser.get(), onCharacters);
    XML_SetCdataSectionHandler (parser.get(), onStartCdata, onEndCdata);
    XML_SetStartDoctypeDeclHandler (parser.get(), onStartDoctype);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    XML_Parse (parser.get(), text.data() + start, (int)(text.size() - start), XML_TRUE);
    return parse.rootEnded && !parse.refused;
}

std::optional<std::string> textFromBytes (const void* data, std::size_t size, bool byteOrderMarks)
{
    if (data == nullptr || size == 0)
        return std::string();

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (byteOrderMarks && size >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return fromUtf16 (bytes + 2, size - 2, bytes[0] == 0xfe);

    if (byteOrderMarks && size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    const auto* chars = reinterpret_cast<const char*> (bytes);
    const auto* nul = static_cast<const char*> (std::memchr (chars, 0, size));
    return std::string (chars, nul != nullptr ? (std::size_t)(nul - chars) : size);
}
} // namespace brevolta::XmlReader
