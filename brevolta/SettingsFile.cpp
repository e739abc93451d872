#include "SettingsFile.h"

#include "SettingsFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brevolta
{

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

enum class FileRead
{
    absent,
    read,
    unreadable
};

/** Reads a regular file of at most maximumBytes. The open never blocks (a
    FIFO opened for reading otherwise waits for a writer for ever), and what
    is open is judged, not the path, so nothing can be swapped in between.
    Symbolic links are followed, as they always were: where one leads must be
    a regular file too. */
FileRead readSmallRegularFile (const juce::File& file, int maximumBytes, juce::MemoryBlock& bytes)
{
    const auto descriptor =
        ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
        return errno == ENOENT ? FileRead::absent : FileRead::unreadable;

    struct Closer
    {
        int descriptor;
        ~Closer() { ::close (descriptor); }
    } closer{descriptor};

    struct stat status;

    if (::fstat (descriptor, &status) != 0 || !S_ISREG (status.st_mode) || status.st_size > maximumBytes)
        return FileRead::unreadable;

    // One byte more than allowed tells a file that grew since fstat.
    bytes.setSize ((size_t)status.st_size + 1);
    size_t total = 0;

    while (total < bytes.getSize())
    {
        const auto count = ::read (descriptor, juce::addBytesToPointer (bytes.getData(), total),
                                   bytes.getSize() - total);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return FileRead::unreadable;

        if (count == 0)
            break;

        total += (size_t)count;
    }

    if (total > (size_t)maximumBytes)
        return FileRead::unreadable;

    bytes.setSize (total);
    return FileRead::read;
}

bool isSmallRegularFile (const juce::File& file, int maximumBytes)
{
    struct stat status;
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode) &&
           status.st_size <= maximumBytes;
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

    // Only what could be read as settings is moved: a FIFO or a device in the
    // current place could never be read or saved, and neither could a file
    // larger than any settings file.
    if (!isSmallRegularFile (oldFile, maximumFileBytes))
        return false;

    // A current file holds a choice made since the upgrade: keep it.
    const auto newFile = getFile();

    if (newFile.exists())
        return false;

    if (!newFile.getParentDirectory().createDirectory())
        return false;

    const auto oldPath = oldFile.getFullPathName();
    const auto newPath = newFile.getFullPathName();

    if (std::rename (oldPath.toRawUTF8(), newPath.toRawUTF8()) == 0)
        return true;

    if (errno != EXDEV)
        return false;

    // Another file system: copy the bytes, read as the settings are read
    // (JUCE's own copy would open whatever now lies at the old path), then
    // remove the old file.
    juce::MemoryBlock bytes;

    if (readSmallRegularFile (oldFile, maximumFileBytes, bytes) != FileRead::read ||
        !newFile.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;

    if (oldFile.deleteFile())
        return true;

    newFile.deleteFile();
    return false;
}

SettingsFile::Contents SettingsFile::read() const
{
    Contents contents{ReadOutcome::absent, {}};
    juce::MemoryBlock bytes;

    switch (readSmallRegularFile (getFile(), maximumFileBytes, bytes))
    {
    case FileRead::absent:
        return contents;

    case FileRead::unreadable:
        contents.outcome = ReadOutcome::unreadable;
        return contents;

    case FileRead::read:
        break;
    }

    // Read by expat (SettingsFileText): no DTD, no deep nesting, nothing
    // built from the text but the keys and their values.
    auto entries = SettingsFileText::read (bytes.getData(), bytes.getSize());

    if (!entries.has_value())
    {
        contents.outcome = ReadOutcome::damaged;
        return contents;
    }

    contents.outcome = ReadOutcome::read;
    contents.entries = std::move (*entries);
    return contents;
}

bool SettingsFile::write (const SettingsFileText::Entries& entries) const
{
    const auto file = getFile();

    if (file.isDirectory() || !file.getParentDirectory().createDirectory())
        return false;

    // Written to a temporary file that then replaces the old one, as JUCE
    // writes it.
    const auto text = SettingsFileText::write (entries);
    return file.replaceWithData (text.data(), text.size());
}

bool SettingsFile::readIsMetric() const
{
    return isMetricUnitsText (SettingsFileText::get (read().entries, unitsKey, imperialText));
}

bool SettingsFile::writeUnits (bool metric) const
{
    auto contents = read();

    // What could not be read may be a user's settings all the same (a file
    // that may not be opened now) or something no save should copy (a file
    // of megabytes): it is left as it is, and the units hold until the
    // instance goes. Damaged content is replaced, as it always was.
    if (contents.outcome == ReadOutcome::unreadable)
        return false;

    SettingsFileText::set (contents.entries, unitsKey, unitsText (metric));
    return write (contents.entries);
}

juce::String SettingsFile::unitsText (bool metric)
{
    return metric ? metricText : imperialText;
}

bool SettingsFile::isMetricUnitsText (const juce::String& text)
{
    return text != imperialText;
}

} // namespace brevolta
