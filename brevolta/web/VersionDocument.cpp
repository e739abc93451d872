#include "VersionDocument.h"

#include "XmlReader.h"

#include <climits>

namespace brevolta
{
namespace
{
/** Takes the root's name and the text of its first "version" and
    "download_url" children as the parse goes. */
class VersionDocumentEvents : public XmlReader::Events
{
public:
    bool startElement (const XmlReader::Element& element) override
    {
        const auto name = juce::String::fromUTF8 (element.name.data(), (int)element.name.size());

        if (element.depth == 1)
        {
            rootName = name;
        }
        else if (element.depth == 2)
        {
            collecting = nullptr;

            if (!version.has_value() && name.equalsIgnoreCase ("version"))
                collecting = &version.emplace();
            else if (!downloadUrl.has_value() && name.equalsIgnoreCase ("download_url"))
                collecting = &downloadUrl.emplace();
        }

        return true;
    }

    bool endElement (std::string_view, int depth, std::size_t) override
    {
        if (depth == 2)
            collecting = nullptr;

        return true;
    }

    bool text (std::string_view piece, int depth) override
    {
        // All the text inside the child, at any depth below it.
        if (collecting != nullptr && depth >= 2)
            collecting->append (piece);

        return true;
    }

    juce::String rootName;
    std::optional<std::string> version, downloadUrl;

private:
    std::string* collecting = nullptr;
};

int readVersionPart (const juce::String& part)
{
    // The text comes from the network: only a plain decimal number counts.
    // A double reader would also take infinities, NaN and exponents
    // ("inf.1.1", "1e400.0.0"), which then count as newer than any version.
    auto text = part.getCharPointer();

    while (text.isWhitespace())
        ++text;

    const bool negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    if (!text.isDigit())
        return 0;

    long long value = 0;

    while (text.isDigit())
    {
        // Beyond int's range the part is clamped rather than converted out of range.
        value = juce::jmin (value * 10 + (long long)(*text - '0'), (long long)INT_MAX + 1);
        ++text;
    }

    // What follows the number (a "-beta") does not count, but an exponent
    // makes it no plain number.
    if (*text == 'e' || *text == 'E')
    {
        auto exponent = text + 1;

        if (*exponent == '-' || *exponent == '+')
            ++exponent;

        if (exponent.isDigit())
            return 0;
    }

    return (int)juce::jlimit ((long long)INT_MIN, (long long)INT_MAX, negative ? -value : value);
}
} // namespace

namespace VersionDocument
{
Result read (const void* body, std::size_t size, const juce::String& productKey, juce::String& version,
             juce::String& downloadUrl)
{
    const auto text = XmlReader::textFromBytes (body, size, true);
    VersionDocumentEvents events;

    if (!text.has_value() || !XmlReader::read (*text, maximumDepth, events))
        return noDocument;

    if (events.rootName != productKey)
        return otherRootElement;

    if (!events.version.has_value())
        return noVersion;

    if (!events.downloadUrl.has_value())
        return noDownloadUrl;

    version = juce::String::fromUTF8 (events.version->data(), (int)events.version->size());
    downloadUrl = juce::String::fromUTF8 (events.downloadUrl->data(), (int)events.downloadUrl->size());
    return success;
}
} // namespace VersionDocument

//==============================================================================
void parseVersion (juce::String text, int& major, int& minor, int& patch)
{
    const auto parts = juce::StringArray::fromTokens (text, ".", "");

    if (parts.size() < 3)
    {
        major = minor = patch = -1;
        return;
    }

    major = readVersionPart (parts[0]);
    minor = readVersionPart (parts[1]);
    patch = readVersionPart (parts[2]);
}

bool isVersionOlder (juce::String a, juce::String b)
{
    int aMajor, aMinor, aPatch, bMajor, bMinor, bPatch;
    parseVersion (a, aMajor, aMinor, aPatch);
    parseVersion (b, bMajor, bMinor, bPatch);

    if (aMajor != bMajor)
        return aMajor < bMajor;

    if (aMinor != bMinor)
        return aMinor < bMinor;

    return aPatch < bPatch;
}
} // namespace brevolta
