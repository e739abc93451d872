/*
 * Fuzz entry points that take raw bytes and return an empty string when every check holds, or a
 * message naming the check that failed. readState wraps bytes that lack the state tag in a header
 * and checks that restored numbers are finite. readSettingsFile sets one key, writes the entries
 * and checks that they read back unchanged. readVersionDocument parses a version document and runs
 * a comparison on the version it finds. compareVersions checks that isVersionOlder never calls a
 * version older than itself and never calls each of two versions older than the other.
 */
#include "FuzzEntries.h"

#include "SettingsFileText.h"
#include "StateFormat.h"
#include "VersionDocument.h"

#include <cmath>
#include <cstring>

namespace brevolta::FuzzEntries
{
namespace
{
bool isValidUtf8 (const std::string& text)
{
    return juce::CharPointer_UTF8::isValidString (text.data(), (int)text.size());
}
} // namespace

std::string readState (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock chunk;

    // Bytes that already carry the tag go through as they are, so the header checks themselves get
    // fuzzed.
    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        chunk.append (data, size);
    }
    else
    {
        // Otherwise the bytes are framed as the tag, their length as 32 bits stored little-endian,
        // the bytes themselves, and one zero byte, since appending an empty literal with size 1
        // copies its terminator.
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)size);
        chunk.append ("VC2!", 4);
        chunk.append (&length, 4);
        chunk.append (data, size);
        chunk.append ("", 1);
    }

    const auto restored = StateFormat::read (chunk.getData(), (int)chunk.getSize());

    // Input that fails to read is acceptable; only a successful read can break a check.
    if (!restored.has_value())
        return {};

    // Only values that are present are checked; each must be finite.
    for (const auto& value : {restored->distanceMetres, restored->distanceAttenuationDbPerDoubling, restored->gainLinear})
        if (value.has_value() && !std::isfinite (*value))
            return "a value that is no finite number";

    return {};
}

std::string readSettingsFile (const std::uint8_t* data, std::size_t size)
{
    // Unreadable input starts from an empty entry list, and setting units afterwards means the
    // list always holds at least that key.
    auto entries = SettingsFileText::read (data, size).value_or (SettingsFileText::Entries());
    SettingsFileText::set (entries, "units", "metric");

    const auto saved = SettingsFileText::write (entries);

    // The written text must be valid UTF-8 and free of NUL bytes before it is read back.
    if (!isValidUtf8 (saved) || saved.find ('\0') != std::string::npos)
        return "saved no valid UTF-8";

    const auto reread = SettingsFileText::read (saved.data(), saved.size());

    if (!reread.has_value())
        return "saved a file that does not read back";

    if (SettingsFileText::get (*reread, "units", "imperial") != "metric")
        return "saved metric units that read back otherwise";

    // Count, order, keys, values and isXml flags must all survive the round trip.
    if (reread->size() != entries.size())
        return "saved " + std::to_string (entries.size()) + " keys, read back " + std::to_string (reread->size());

    for (size_t i = 0; i < entries.size(); ++i)
        if ((*reread)[i].key != entries[i].key || (*reread)[i].value != entries[i].value ||
            (*reread)[i].isXml != entries[i].isXml)
            return "key " + entries[i].key.toStdString() + " read back otherwise";

    return {};
}

std::string readVersionDocument (const std::uint8_t* data, std::size_t size)
{
    juce::String version, downloadUrl;

    if (VersionDocument::read (data, size, "quorvane_brevolta", version, downloadUrl) == VersionDocument::success)
    {
        if (!version.toStdString().empty() && !isValidUtf8 (version.toStdString()))
            return "a version that is no valid UTF-8";

        // The result is discarded; the comparison only has to run without failing on whatever
        // version the document held.
        isVersionOlder ("1.0.2", version);
    }

    return {};
}

std::string compareVersions (const std::uint8_t* data, std::size_t size)
{
    // The version texts come from the document, which expat has read: valid
    // UTF-8 with no NUL byte.
    const std::string text (reinterpret_cast<const char*> (data), size);

    if (!isValidUtf8 (text) || text.find ('\0') != std::string::npos)
        return {};

    const auto lineBreak = text.find ('\n');
    // The first line is a and the rest is b; with no line break, std::min turns npos into the
    // whole text and b is a fixed version.
    const auto a = juce::String::fromUTF8 (text.data(), (int)std::min (lineBreak, text.size()));
    const auto b = lineBreak == std::string::npos ? juce::String ("1.0.2")
                                                  : juce::String::fromUTF8 (text.data() + lineBreak + 1,
                                                                            (int)(text.size() - lineBreak - 1));

    if (isVersionOlder (a, a) || isVersionOlder (b, b))
        return "a version older than itself";

    if (isVersionOlder (a, b) && isVersionOlder (b, a))
        return "two versions each older than the other";

    return {};
}
} // namespace brevolta::FuzzEntries
