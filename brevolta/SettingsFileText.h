#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** The content of the settings file: juce::PropertiesFile's XML form, read
    and written by our own code.

        <?xml version="1.0" encoding="UTF-8"?>

        <PROPERTIES>
          <VALUE name="units" val="metric"/>
        </PROPERTIES>

    The tags match in any case, the attributes exactly; key names match in any
    case. A value is its "val" attribute, or what the VALUE element holds
    first: an element (a value that is XML) or a piece of text.

    A value that is XML is kept as the bytes the file holds for that element
    and written back as they are, never rebuilt as a tree: what a save writes
    is what was read, and whatever was read reads again. A value that is text
    is written as a "val" attribute, escaped as JUCE escapes one.

    Pure functions: call them from any thread. They allocate.
*/
namespace brevolta::SettingsFileText
{
/** How deeply a settings file may nest: the file's element, its values, and
    XML that a value may hold. */
constexpr int maximumDepth = 16;

struct Entry
{
    juce::String key;
    /** The text, or for a value that is XML the element's bytes. */
    juce::String value;
    bool isXml = false;
};

/** The keys in the order the file gives them, each once. */
using Entries = std::vector<Entry>;

/** The entries of a settings file's bytes (UTF-8, or UTF-16 after its
    byte-order mark; read up to a NUL byte); nothing when they are no
    settings file. As juce::PropertiesFile reads its file, a key given twice
    keeps its first spelling and place and takes its last value, and a VALUE
    without a name counts for nothing. */
std::optional<Entries> read (const void* data, size_t size);

/** The file's bytes for these entries, as juce::PropertiesFile writes its
    XML form (lines ending in CR LF). */
std::string write (const Entries& entries);

/** The value of the key (any case), or the default. */
juce::String get (const Entries& entries, const juce::String& key, const juce::String& defaultValue);

/** Sets the key (any case) to a text, as juce::StringPairArray sets one. */
void set (Entries& entries, const juce::String& key, const juce::String& value);
} // namespace brevolta::SettingsFileText
