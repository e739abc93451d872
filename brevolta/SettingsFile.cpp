#include "SettingsFile.h"

namespace
{
constexpr const char* makerFolderName = "Quorvane";
constexpr const char* productName = "Brevolta";
constexpr const char* fileSuffix = ".settings";
constexpr const char* metricText = "metric";
constexpr const char* imperialText = "imperial";

juce::File settingsFileIn (const juce::File& folder)
{
    return folder.getChildFile (juce::String (productName) + fileSuffix);
}
} // namespace

SettingsFile::SettingsFile (const juce::File& applicationDataFolderToUse)
    : applicationDataFolder (applicationDataFolderToUse)
{
    options.applicationName = productName;
    options.filenameSuffix = fileSuffix;
#if JUCE_WINDOWS
    options.folderName = "Quorvane\\Brevolta";
#else
    options.folderName = "Quorvane/Brevolta";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.doNotSave = false;
    // Every save is explicit; no timer saves behind our back.
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;
}

juce::File SettingsFile::getUserApplicationDataFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    return folder.getChildFile ("Application Support");
#else
    return folder;
#endif
}

juce::File SettingsFile::getFile() const
{
    // One component at a time: a separator inside a name would make a file
    // called "Quorvane\Brevolta" on some systems.
    return settingsFileIn (applicationDataFolder.getChildFile (makerFolderName).getChildFile (productName));
}

juce::File SettingsFile::getOldFile() const
{
    return settingsFileIn (applicationDataFolder.getChildFile (productName));
}

bool SettingsFile::moveOldFile() const
{
    const auto oldFile = getOldFile();

    if (!oldFile.existsAsFile())
        return false;

    // A current file holds a choice made since the upgrade: keep it.
    const auto newFile = getFile();

    if (newFile.exists())
        return false;

    if (!newFile.getParentDirectory().createDirectory())
        return false;

    return oldFile.moveFileTo (newFile);
}

bool SettingsFile::readIsMetric() const
{
    juce::PropertiesFile file (getFile(), options);
    return isMetricUnitsText (file.getValue (unitsKey, imperialText));
}

bool SettingsFile::writeUnits (bool metric) const
{
    juce::PropertiesFile file (getFile(), options);
    file.setValue (unitsKey, unitsText (metric));
    return file.save();
}

juce::String SettingsFile::unitsText (bool metric)
{
    return metric ? metricText : imperialText;
}

bool SettingsFile::isMetricUnitsText (const juce::String& text)
{
    return text != imperialText;
}
