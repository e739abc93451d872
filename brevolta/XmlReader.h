#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** Reading of XML that comes from outside the program: a project's saved
    state, the settings file, the update server's version document.

    Every such text goes through expat, a streaming parser that never recurses
    on nesting and loads nothing from outside the text. A text is refused when
    it declares a DTD (the parse stops at it, before any entity is declared),
    when an element lies deeper than the reader allows (the root is at depth
    1), or when it is no well-formed element. What follows the root element is
    not read, as JUCE's reader never read it either.

    The readers take what they need straight from the events; nothing builds
    a tree of the text, and no outside text reaches juce::XmlDocument.

    Pure functions: call them from any thread. They allocate.
*/
namespace brevolta::XmlReader
{
/** A start tag, with its place in the text given to read(). */
struct Element
{
    std::string_view name;
    /** Name, value, name, value, …, then a null pointer; values with their
        references replaced. */
    const char* const* attributes;
    int depth;
    /** Where the start tag begins and ends (one past its '>'). */
    std::size_t begin, end;

    /** The value of the attribute with exactly this name, or null. */
    const char* findAttribute (std::string_view attributeName) const noexcept;
};

/** What a reader is told of a text, in order. Each call may return false to
    refuse the text; the parse then stops and read() returns false. */
class Events
{
public:
    virtual ~Events() = default;

    virtual bool startElement (const Element&) { return true; }

    /** end: one past the element's end tag (for an empty-element tag, its
        start tag's end). */
    virtual bool endElement (std::string_view /*name*/, int /*depth*/, std::size_t /*end*/) { return true; }

    /** One piece of text inside the element at this depth, as JUCE's reader
        keeps it: the characters between two tags (comments and instructions
        left out), unless they are all blanks; a CDATA section is a piece of
        its own, blanks or not. */
    virtual bool text (std::string_view /*text*/, int /*depth*/) { return true; }
};

/** Parses the UTF-8 text up to the end of its root element. True when the
    root element was read whole, without a DTD, nested no deeper than
    maxDepth, and no event refused it. Blanks before the text's start are
    skipped (an XML declaration after them is taken). Any encoding that the
    declaration names is ignored: the text is UTF-8. */
bool read (std::string_view text, int maxDepth, Events& events);

/** A text from outside as bytes: the part before the first NUL byte (a text
    never goes on past one; JUCE's strings ended there too). With
    byteOrderMarks, UTF-16 after its byte-order mark is converted to UTF-8
    and a UTF-8 byte-order mark is dropped, as JUCE's reader of a file or a
    stream decoded them. Nothing when UTF-16 is damaged (a lone surrogate; an
    odd last byte is left out, as JUCE left it out). UTF-8 is not checked here: read() refuses a damaged
    sequence. */
std::optional<std::string> textFromBytes (const void* data, std::size_t size, bool byteOrderMarks);
} // namespace brevolta::XmlReader
