#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The plug-in's saved state: one chunk in JUCE's binary XML form ("VC2!", a
    32-bit text length, the XML text, a zero byte) around one element

        <Root version="2" id="Brv001" distance="…" usUnits="…" distanceAtt="…" gain="…"/>

    with the values in their native units (metres, dB per doubling, a linear
    gain) in single precision, and "usUnits" 1 for imperial units. The units
    are written for information only and never read back: they belong to the
    per-user settings.

    A state is read only when it is whole: its text (up to a NUL byte, if it
    holds one) is at most maximumTextBytes of well-formed UTF-8 XML whose root
    element ends, with no DTD, nested no deeper than maximumDepth; expat reads
    it (XmlReader). The element's tag is not tested; its "id" must be exactly
    "Brv001" and its "version" at least 1; "distanceAtt" counts from version 2
    on.

    Pure functions: call them from any thread. They allocate.
*/
namespace brevolta::StateFormat
{
const char* const tag = "Root";
const char* const id = "Brv001";
constexpr int version = 2;

/** The start of JUCE's binary XML: "VC2!". */
constexpr juce::uint32 magic = 0x21324356;

/** The longest text read: a real state is under 200 bytes. */
constexpr int maximumTextBytes = 64 * 1024;

/** How deeply a state's text may nest. A state is one element, and a little
    room below it does no harm, while nesting thousands deep overflows the
    small stacks that hosts restore state on. */
constexpr int maximumDepth = 8;

/** What a state holds. */
struct Values
{
    double distanceMetres = 0.0;
    double distanceAttenuationDbPerDoubling = 0.0;
    double gainLinear = 0.0;
    bool metricUnits = false;
};

/** What a state gives back: each value that it holds as a finite number. */
struct RestoredValues
{
    std::optional<double> distanceMetres;
    std::optional<double> distanceAttenuationDbPerDoubling;
    std::optional<double> gainLinear;
};

/** Replaces the whole content of destData by the chunk of these values, each
    narrowed to single precision first. */
void write (const Values& values, juce::MemoryBlock& destData);

/** The values of a chunk; nothing when the chunk is no whole state at all. A
    state that is not ours (another id, no version or a version below 1)
    gives no values, as does a value that is no finite number. */
std::optional<RestoredValues> read (const void* data, int sizeInBytes);

/** The XML text of a chunk as read() takes it (magic, length, within
    maximumTextBytes, up to a NUL byte) when it is valid UTF-8; an empty text
    otherwise. Whether it is a whole state is read()'s question. */
juce::String completeText (const void* data, int sizeInBytes);

/** A number as JUCE reads it from an attribute (0 for a text that is no
    number), but a number whose exponent has ten digits or more is what it
    stands for: infinite for a positive exponent, 0 for a negative one. */
double readNumber (const juce::String& text);
} // namespace brevolta::StateFormat
