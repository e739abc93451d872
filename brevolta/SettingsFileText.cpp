/*
 * Turns the settings file's bytes into a list of key/value entries and back, in
 * juce::PropertiesFile's XML form. read decodes the bytes with XmlReader and streams its events
 * into SettingsEvents, which collects each PROPERTIES/VALUE element as an Entry. The value comes
 * from the val attribute, the first text, or the verbatim source of a nested element. write
 * rebuilds the same form from the entries, escaping keys and plain values. get, set and put match
 * keys in any case, so a repeated key keeps the first one's place and spelling, and the last value
 * read wins.
 */
#include "SettingsFileText.h"

#include "XmlReader.h"

#include <cstring>

namespace brevolta::SettingsFileText
{
namespace
{
// juce::PropertiesFile's XML form, which the file has always had.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
constexpr const char* newLine = "\r\n";

bool equalsIgnoringCase (std::string_view a, const char* b)
{
    return juce::String::fromUTF8 (a.data(), (int)a.size()).equalsIgnoreCase (b);
}

Entry* find (Entries& entries, const juce::String& key)
{
    for (auto& entry : entries)
        if (entry.key.equalsIgnoreCase (key))
            return &entry;

    return nullptr;
}

void put (Entries& entries, Entry entry)
{
    if (auto* existing = find (entries, entry.key))
    {
        existing->value = std::move (entry.value);
        existing->isXml = entry.isXml;
    }
    else
    {
        entries.push_back (std::move (entry));
    }
}

/** Takes the VALUE elements of a PROPERTIES element as the parse goes. */
class SettingsEvents : public XmlReader::Events
{
public:
    explicit SettingsEvents (std::string_view textToRead) : fileText (textToRead) {}

    bool startElement (const XmlReader::Element& element) override
    {
        // Only a root named PROPERTIES, in any case, gets true; deeper handling relies on the root
        // having passed.
        if (element.depth == 1)
            return equalsIgnoringCase (element.name, fileTag);

        if (element.depth == 2)
        {
            // Each depth-2 element starts afresh: one that is not VALUE clears inValue, so nothing
            // inside it is taken.
            inValue = equalsIgnoringCase (element.name, valueTag);
            valueHasContent = false;
            xmlBegin = 0;

            if (inValue)
            {
                const auto* name = element.findAttribute (nameAttribute);
                const auto* value = element.findAttribute (valueAttribute);
                // A missing name gives an empty key, which endElement then drops; a missing val
                // gives an empty value.
                current = {juce::String::fromUTF8 (name != nullptr ? name : ""),
                           juce::String::fromUTF8 (value != nullptr ? value : ""), false};
            }
        }
        else if (element.depth == 3 && inValue && !valueHasContent)
        {
            // The first thing a VALUE holds is its value: here, an element.
            valueHasContent = true;
            current.isXml = true;
            xmlBegin = element.begin;
        }

        return true;
    }

    bool endElement (std::string_view, int depth, size_t end) override
    {
        // The value becomes the source text between the element's begin and end offsets, so nested
        // XML is kept byte for byte. A second child element never reaches here, because
        // valueHasContent stopped it from setting xmlBegin.
        if (depth == 3 && inValue && current.isXml && xmlBegin != 0)
        {
            current.value = juce::String::fromUTF8 (fileText.data() + xmlBegin, (int)(end - xmlBegin));
            xmlBegin = 0;
        }
        else if (depth == 2 && inValue)
        {
            inValue = false;

            if (current.key.isNotEmpty())
                put (entries, std::move (current));
        }

        return true;
    }

    bool text (std::string_view piece, int depth) override
    {
        // Only the first text piece of a VALUE counts, and only when no element came before it.
        if (depth == 2 && inValue && !valueHasContent)
        {
            valueHasContent = true;
            current.value = juce::String::fromUTF8 (piece.data(), (int)piece.size());
        }

        return true;
    }

    Entries entries;

private:
    std::string_view fileText;
    bool inValue = false;
    bool valueHasContent = false;
    Entry current;
    size_t xmlBegin = 0;
};

/** As JUCE's writer escapes an attribute's value: every character but
    letters, digits and a few marks as a reference, so that the file is
    ASCII but for values that are XML. */
void appendEscaped (std::string& out, const juce::String& text)
{
    static constexpr const char* plain = " .,;:-()_+=?!$#@[]/|*%~{}'\\";

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Example: "é" (code 233) is written as "&#233;", while "units" passes unchanged.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c < 128 && c != 0 && std::strchr (plain, (int)c) != nullptr))
            out += (char)c;
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else
            out += "&#" + std::to_string ((juce::uint32)c) + ";";
    }
}
} // namespace

std::optional<Entries> read (const void* data, size_t size)
{
    const auto text = XmlReader::textFromBytes (data, size, true);

    if (!text.has_value())
        return {};

    SettingsEvents events (*text);

    if (!XmlReader::read (*text, maximumDepth, events))
        return {};

    return std::move (events.entries);
}

std::string write (const Entries& entries)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    out += newLine;
    out += newLine;

    // No entries give a self-closing root, "<PROPERTIES/>".
    if (entries.empty())
        return out + "<" + fileTag + "/>" + newLine;

    out += std::string ("<") + fileTag + ">" + newLine;

    for (const auto& entry : entries)
    {
        const auto start = out.size();
        out += std::string ("  <") + valueTag + " " + nameAttribute + "=\"";
        appendEscaped (out, entry.key);
        out += "\"";

        if (entry.isXml)
        {
            // An XML value is written unescaped, on its own line, indented four spaces inside the
            // VALUE element.
            out += std::string (">") + newLine + "    " + entry.value.toStdString() + newLine + "  </" + valueTag + ">" +
                   newLine;
            continue;
        }

        // JUCE's writer puts an attribute on a line of its own, under the
        // first, once the line has grown past 60 characters.
        if (out.size() - start - 8 > 60)
            out += std::string (newLine) + std::string (8, ' ');

        out += std::string (" ") + valueAttribute + "=\"";
        appendEscaped (out, entry.value);
        out += std::string ("\"/>") + newLine;
    }

    return out + "</" + fileTag + ">" + newLine;
}

juce::String get (const Entries& entries, const juce::String& key, const juce::String& defaultValue)
{
    // The first key that matches in any case wins; defaultValue is returned when none does.
    for (const auto& entry : entries)
        if (entry.key.equalsIgnoreCase (key))
            return entry.value;

    return defaultValue;
}

void set (Entries& entries, const juce::String& key, const juce::String& value)
{
    // The stored value is plain text, so an entry that held XML becomes an escaped attribute value
    // on the next write.
    put (entries, {key, value, false});
}
} // namespace brevolta::SettingsFileText
