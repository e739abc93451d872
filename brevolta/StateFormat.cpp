#include "StateFormat.h"

#include "XmlReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace brevolta::StateFormat
{
namespace
{
/** A value as the state holds it: in single precision, as the engine sees it. */
double narrowed (double value) noexcept
{
    return (double)(float)value;
}

/** The text of a chunk that could be a state (magic, a length, within
    maximumTextBytes) up to its first NUL byte; nothing otherwise. */
std::optional<std::string> textOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // Only the text that would be parsed counts against the limit: a length
    // field larger than the data present reads up to the end of the data,
    // and with it the zero that ends the chunk.
    const auto textLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textBytes = std::min (sizeInBytes - 8, textLength);

    if (textLength <= 0 || textBytes > maximumTextBytes)
        return {};

    return XmlReader::textFromBytes (static_cast<const char*> (data) + 8, (size_t)textBytes, false);
}

/** The root element's attributes that a state is read from, as the parse
    gives them; nothing of the text is kept beyond them. */
class StateEvents : public XmlReader::Events
{
public:
    bool startElement (const XmlReader::Element& element) override
    {
        if (element.depth == 1)
            for (auto& [name, value] : attributes)
                if (const auto* text = element.findAttribute (name))
                    value = juce::String::fromUTF8 (text);

        return true;
    }

    std::optional<juce::String> get (const char* name) const
    {
        for (const auto& [n, value] : attributes)
            if (std::strcmp (n, name) == 0)
                return value;

        return {};
    }

private:
    std::pair<const char*, std::optional<juce::String>> attributes[5]{
        {"version", {}}, {"id", {}}, {"distance", {}}, {"gain", {}}, {"distanceAtt", {}}};
};

/** JUCE's integer reader negates in an int, which overflows on the most
    negative one; no negative version is one we know. */
int readVersion (const juce::String& versionText)
{
    const auto text = versionText.trimStart();
    return text.startsWithChar ('-') ? 0 : text.getIntValue();
}

std::optional<double> readFiniteNumber (const std::optional<juce::String>& text)
{
    if (!text.has_value())
        return {};

    const auto value = readNumber (*text);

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

    // As juce::AudioProcessor::copyXmlToBinary writes it: the magic, the
    // text's length, the text on one line with the default header, a zero.
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int)magic);
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32)destData.getSize() - 9);
    std::memcpy (juce::addBytesToPointer (destData.getData(), 4), &textLength, sizeof (textLength));
}

std::optional<RestoredValues> read (const void* data, int sizeInBytes)
{
    // expat reads the text (XmlReader): no DTD, no nesting deeper than a
    // state has room for, and only a root element read whole, so that a
    // state cut short anywhere is damaged rather than partial. The tag is
    // not looked at.
    const auto text = textOf (data, sizeInBytes);
    StateEvents events;

    if (!text.has_value() || !XmlReader::read (*text, maximumDepth, events))
        return {};

    RestoredValues restored;
    const auto stateVersion = readVersion (events.get ("version").value_or (juce::String()));

    if (stateVersion > 0 && events.get ("id").value_or (juce::String()) == id)
    {
        restored.distanceMetres = readFiniteNumber (events.get ("distance"));
        restored.gainLinear = readFiniteNumber (events.get ("gain"));

        if (stateVersion > 1)
            restored.distanceAttenuationDbPerDoubling = readFiniteNumber (events.get ("distanceAtt"));
    }

    return restored;
}

//==============================================================================
juce::String completeText (const void* data, int sizeInBytes)
{
    const auto text = textOf (data, sizeInBytes);

    if (!text.has_value() || !juce::CharPointer_UTF8::isValidString (text->data(), (int)text->size()))
        return {};

    return juce::String::fromUTF8 (text->data(), (int)text->size());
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
