#pragma once

#include "SettingsFileText.h"

#include <juce_data_structures/juce_data_structures.h>

namespace brevolta
{

/** The per-user settings file that keeps the units choice outside any project:
    an XML properties file "Brevolta.settings" in the folder Quorvane/Brevolta
    under the user's application-data folder, in juce::PropertiesFile's XML
    form, with key names matched in any case. Older releases kept it in
    Brevolta/Brevolta.settings directly under that folder; moveOldFile brings
    such a file into place.

    The file is read as the small file it is, never through JUCE's reader
    (which expands a DTD's entities, reads the files its SYSTEM ids name,
    recurses once per level of nesting and opens a FIFO with a blocking
    open): only a regular file of at most maximumFileBytes, opened without
    blocking, read by expat with no DTD and no deep nesting
    (SettingsFileText). Anything else counts as damaged and gives the default
    units. What it writes is what it read, in JUCE's form, never a tree
    rebuilt from the text.

    Each operation reads the file afresh, so several instances may read and
    write the same file (the last writer wins), and keys that the file holds
    and this program does not set survive every save. A save replaces a file
    whose content is no settings file (as it always has), but leaves alone
    what it could not read at all: something that is no regular file, a file
    larger than any settings file, a file it may not open. Call it on the
    message thread.
*/
class SettingsFile
{
public:
    /** The settings under the given application-data folder; tests pass a
        temporary folder here. */
    explicit SettingsFile (const juce::File& applicationDataFolder = getUserApplicationDataFolder());

    /** The user's per-user application-data folder, as JUCE finds it. */
    static juce::File getUserApplicationDataFolder();

    /** How the file is stored: XML, key names ignoring case, not shared
        between users, saved only when asked. */
    const juce::PropertiesFile::Options& getOptions() const noexcept { return options; }

    /** <application data>/Quorvane/Brevolta/Brevolta.settings */
    juce::File getFile() const;

    /** <application data>/Brevolta/Brevolta.settings, where older releases kept it. */
    juce::File getOldFile() const;

    /** Moves an older release's settings file into place: only a regular file
        small enough to be read (never a folder, a FIFO or a device) at the old
        path, and only when there is no current file yet, so that a choice
        saved since is never overwritten. Creates the current folder first.
        Returns true when a file was moved. */
    bool moveOldFile() const;

    /** Whether the file chooses metric units: imperial when there is no file,
        no "units" key or a damaged file, metric for any value but exactly
        "imperial". */
    bool readIsMetric() const;

    /** Sets "units" to "metric" or "imperial", keeping every other key, and
        saves, creating the folder when needed. Returns whether it was saved;
        a file that could not be read is left as it is. */
    bool writeUnits (bool metric) const;

    /** "metric" or "imperial". */
    static juce::String unitsText (bool metric);

    /** True unless the text is exactly "imperial" (case matters). */
    static bool isMetricUnitsText (const juce::String& text);

    static constexpr const char* unitsKey = "units";

    /** The largest file read as settings: a real one holds one key in about a
        hundred bytes. */
    static constexpr int maximumFileBytes = 64 * 1024;

    /** How deeply a settings file may nest: the file's element, its values,
        and XML that a value may hold. */
    static constexpr int maximumDepth = SettingsFileText::maximumDepth;

private:
    enum class ReadOutcome
    {
        absent,     ///< nothing at the path
        read,       ///< a settings file: the values hold its keys
        damaged,    ///< a small regular file whose content is no settings file
        unreadable, ///< no regular file, too large, or it could not be opened or read
    };

    struct Contents
    {
        ReadOutcome outcome;
        SettingsFileText::Entries entries;
    };

    Contents read() const;
    bool write (const SettingsFileText::Entries& entries) const;

    juce::File applicationDataFolder;
    juce::PropertiesFile::Options options;
};

} // namespace brevolta
