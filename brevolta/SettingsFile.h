#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file that keeps the units choice outside any project:
    an XML properties file "Brevolta.settings" in the folder Quorvane/Brevolta
    under the user's application-data folder, with key names matched in any
    case. Older releases kept it in Brevolta/Brevolta.settings directly under
    that folder; moveOldFile brings such a file into place.

    Each operation opens its own juce::PropertiesFile, so several instances
    may read and write the same file (the last writer wins), and keys that
    the file holds and this program does not set survive every save. Call it
    on the message thread.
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

    /** Moves an older release's settings file into place: only a file (never a
        folder) at the old path, and only when there is no current file yet, so
        that a choice saved since is never overwritten. Creates the current
        folder first. Returns true when a file was moved. */
    bool moveOldFile() const;

    /** Whether the file chooses metric units: imperial when there is no file
        or no "units" key, metric for any value but exactly "imperial". */
    bool readIsMetric() const;

    /** Sets "units" to "metric" or "imperial", keeping every other key, and
        saves, creating the folder when needed. Returns whether it was saved. */
    bool writeUnits (bool metric) const;

    /** "metric" or "imperial". */
    static juce::String unitsText (bool metric);

    /** True unless the text is exactly "imperial" (case matters). */
    static bool isMetricUnitsText (const juce::String& text);

    static constexpr const char* unitsKey = "units";

private:
    juce::File applicationDataFolder;
    juce::PropertiesFile::Options options;
};
