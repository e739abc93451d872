#include "SettingsFile.h"

#include "SafeXml.h"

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

// juce::PropertiesFile's XML form, which the file has always had.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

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

/** The file's text, decoded as JUCE's reader decodes a file: UTF-16 after its
    byte-order mark, otherwise UTF-8 with a mark skipped. Text that is no valid
    UTF-8 gives nothing: JUCE's string handling steps over a sequence by its
    first byte alone and would read past the end of a damaged one. */
juce::String decodeText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int)bytes.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
        return juce::String::createStringFromData (data, size);

    const auto start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;

    if (!juce::CharPointer_UTF8::isValidString (data + start, size - start))
        return {};

    return juce::String::fromUTF8 (data + start, size - start);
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
    Contents contents{ReadOutcome::absent, juce::StringPairArray (options.ignoreCaseOfKeyNames)};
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

    const auto xml = SafeXml::parse (decodeText (bytes), maximumDepth);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (fileTag))
    {
        contents.outcome = ReadOutcome::damaged;
        return contents;
    }

    // As juce::PropertiesFile reads its XML form: a value that holds elements
    // is that XML on one line.
    for (const auto* element : xml->getChildIterator())
    {
        if (!element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        contents.values.set (name,
                             child != nullptr
                                 ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                 : element->getStringAttribute (valueAttribute));
    }

    contents.outcome = ReadOutcome::read;
    return contents;
}

bool SettingsFile::write (const juce::StringPairArray& values) const
{
    const auto file = getFile();

    if (file.isDirectory() || !file.getParentDirectory().createDirectory())
        return false;

    // As juce::PropertiesFile writes its XML form: a value that is XML itself
    // is kept as elements. It is judged as the file is (JUCE's own check would
    // expand a DTD that a value's text holds), and it must fit within the
    // file's depth once it lies inside its VALUE element.
    juce::XmlElement document (fileTag);

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& value = values.getAllValues()[i];
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto xml = SafeXml::parse (value, maximumDepth - 2))
            element->addChildElement (xml.release());
        else
            element->setAttribute (valueAttribute, value);
    }

    // Written to a temporary file that then replaces the old one.
    return document.writeTo (file, {});
}

bool SettingsFile::readIsMetric() const
{
    return isMetricUnitsText (read().values.getValue (unitsKey, imperialText));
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

    contents.values.set (unitsKey, unitsText (metric));
    return write (contents.values);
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
