#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing of XML that comes from outside the program: a project's saved
    state, the settings file, the update server's version document.

    JUCE's parser expands the entities that a document's DTD declares (one
    that refers to itself overflows the stack, a SYSTEM id reads any file),
    and it recurses once per level of nesting, so a small text nested deeply
    enough overflows the stack of the thread that parses it. None of our
    documents has a DTD or more than a few levels, so a text with a DTD, or
    with elements deeper than its reader allows, is refused before the parser
    sees it.

    Pure functions: call them from any thread. They allocate.
*/
namespace brevolta::SafeXml
{
/** True when the text declares no DTD and none of its elements lies deeper
    than maxDepth (the root element is at depth 1). Comments, CDATA sections
    and processing instructions are passed over; quoted attribute values may
    hold any character. A text that ends inside a tag is not judged further:
    the parser refuses it anyway. */
bool isPlainAndShallow (const juce::String& text, int maxDepth);

/** The text's root element, or nullptr when the text is refused by
    isPlainAndShallow or does not parse. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth);
} // namespace brevolta::SafeXml
