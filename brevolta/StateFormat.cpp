#include "StateFormat.h"

#include "SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevolta::StateFormat
{
namespace
{
/** A value as the state holds it: in single precision, as the engine sees it. */
double narrowed (double value) noexcept
{
    return (double)(float)value;
}

/** JUCE's integer reader negates in an int, which overflows on the most
    negative one; no negative version is one we know. */
int readVersion (const juce::XmlElement& xml)
{
    const auto text = xml.getStringAttribute ("version").trimStart();
    return text.startsWithChar ('-') ? 0 : text.getIntValue();
}

std::optional<double> readFiniteNumber (const juce::XmlElement& xml, const char* name)
{
    if (!xml.hasAttribute (name))
        return {};

    const auto value = readNumber (xml.getStringAttribute (name));

    if (!std::isfinite (value))
        return {};

    return value;
}
} // namespace

//==============================================================================
void write (const Values& values, juce::MemoryBlock& destData)
{
    juce::XmlElement root (tag);
    root.setAttribute ("version", version);
    root.setAttribute ("id", id);
    root.setAttribute ("distance", narrowed (values.distanceMetres));
    root.setAttribute ("usUnits", values.metricUnits ? 0 : 1);
    root.setAttribute ("distanceAtt", narrowed (values.distanceAttenuationDbPerDoubling));
    root.setAttribute ("gain", narrowed (values.gainLinear));

    juce::AudioProcessor::copyXmlToBinary (root, destData);
}

std::optional<RestoredValues> read (const void* data, int sizeInBytes)
{
    // JUCE's own reader of the chunk would expand the entities of a DTD (one
    // that refers to itself recurses until the stack overflows) and recurse
    // once per level of nesting. No state of ours has a DTD or nests deeply:
    // such a text is ignored as any damaged state is.
    const auto xml = SafeXml::parse (completeText (data, sizeInBytes), maximumDepth);

    if (xml == nullptr)
        return {};

    RestoredValues restored;
    const auto stateVersion = readVersion (*xml);

    if (stateVersion > 0 && xml->getStringAttribute ("id") == id)
    {
        restored.distanceMetres = readFiniteNumber (*xml, "distance");
        restored.gainLinear = readFiniteNumber (*xml, "gain");

        if (stateVersion > 1)
            restored.distanceAttenuationDbPerDoubling = readFiniteNumber (*xml, "distanceAtt");
    }

    return restored;
}

//==============================================================================
juce::String completeText (const void* data, int sizeInBytes)
{
    // JUCE's XML reader hands back an element that was cut short right after
    // a complete attribute as if it were whole, with the attributes read so
    // far. A state cut short is damaged, not partial: it must end its element.
    // And JUCE's text handling steps over a UTF-8 sequence by its first byte
    // alone, so a damaged sequence near the end of the text would make it
    // read past the text: the text must be valid UTF-8, as every state we
    // write is.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // Only the text that would be parsed counts against the limit: a length
    // field larger than the data present reads up to the end of the data.
    const auto textLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textBytes = std::min (sizeInBytes - 8, textLength);

    if (textLength <= 0 || textBytes > maximumTextBytes)
        return {};

    const auto* textStart = static_cast<const char*> (data) + 8;

    if (!juce::CharPointer_UTF8::isValidString (textStart, textBytes))
        return {};

    const auto text = juce::String::fromUTF8 (textStart, textBytes);
    return text.trimEnd().endsWithChar ('>') ? text : juce::String();
}

double readNumber (const juce::String& text)
{
    // JUCE's reader adds up the exponent in an int, which overflows on ten
    // significant digits or more (only a damaged state holds such a number).
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto isNegative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    auto hasDigits = false;

    for (auto hasPoint = false;; ++p)
    {
        if (p.isDigit())
            hasDigits = true;
        else if (!hasPoint && *p == '.')
            hasPoint = true;
        else
            break;
    }

    if (hasDigits && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const auto exponentIsNegative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        auto significantDigits = 0;

        for (; p.isDigit(); ++p)
            ++significantDigits;

        if (significantDigits > 9)
        {
            const auto magnitude = exponentIsNegative ? 0.0 : std::numeric_limits<double>::infinity();
            return isNegative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
}
} // namespace brevolta::StateFormat
