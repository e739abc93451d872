/*
 * Stands in for a browser with an xdg-open script in a temporary folder and reads back the
 * addresses it logged; it also reads /proc to list, describe and wait out the children of a
 * process. A test puts getSearchPath() at the front of a child's PATH so this script is found
 * first; each run appends its first argument as a line to the record file, which
 * getOpenedAddresses() reads again on every call. Both waiting helpers poll every 10 ms until
 * their condition holds or the time runs out, then return what they saw last.
 */
#include "StubBrowser.h"

#include <algorithm>
#include <cstdlib>

namespace brevolta
{

// The record's full path is written into the script inside single quotes, so every run appends to
// this instance's record whatever the working folder.
StubBrowser::StubBrowser() : record (folder.get().getChildFile ("opened.txt"))
{
    const auto program = folder.get().getChildFile ("xdg-open");

    // Lingering longer than anyone waits for a launch to end: a child of the
    // process that opened the page would still be running.
    program.replaceWithText ("#!/bin/sh\n"
                             "printf '%s\\n' \"$1\" >> '" +
                                 record.getFullPathName() +
                                 "'\n"
                                 "exec sleep 3 </dev/null >/dev/null 2>&1\n",
                             false, false, "\n");
    // replaceWithText leaves an ordinary file, and a PATH lookup would not run it without the
    // execute bit.
    program.setExecutePermission (true);
}

juce::String StubBrowser::getSearchPath() const
{
    const char* path = std::getenv ("PATH");
    // Without a PATH in this process, /usr/bin:/bin follows the folder so that the sleep in the
    // script can still be found.
    return folder.get().getFullPathName() + ":" + juce::String (path != nullptr ? path : "/usr/bin:/bin");
}

juce::StringArray StubBrowser::getOpenedAddresses() const
{
    juce::StringArray lines;
    // A record not written yet loads as empty text and gives no addresses; dropping empty strings
    // also removes any blank line.
    lines.addLines (record.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray StubBrowser::waitForOpenedAddresses (int count, int timeoutMs) const
{
    // For example, with a timeoutMs of 2000 the loop rereads the record about 200 times before it
    // gives up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    auto addresses = getOpenedAddresses();

    while (addresses.size() < count && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (10);
        addresses = getOpenedAddresses();
    }

    return addresses;
}

std::vector<pid_t> childProcessesOf (pid_t parent)
{
    std::vector<pid_t> children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        // Only the numeric entries under /proc are processes; entries such as self are skipped.
        if (!name.containsOnly ("0123456789"))
            continue;

        // "pid (name) state ppid ...": the name may hold blanks and
        // parentheses, so the fields are counted from the last ')'.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        // After the last ')' the fields are the state and then the parent id, so "12 (a b) S 77
        // ..." yields "S", "77" and a parent of 77. A process that ended before its stat was read
        // leaves no fields and is skipped.
        if (fields.size() >= 2 && fields[1].getIntValue() == (int)parent)
            children.push_back ((pid_t)name.getIntValue());
    }

    return children;
}

juce::String describeProcesses (const std::vector<pid_t>& processes)
{
    juce::String text;

    for (const auto process : processes)
    {
        const auto folder = juce::File ("/proc/" + juce::String (process));
        const auto stat = folder.getChildFile ("stat").loadFileAsString();
        const auto state =
            stat.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf (" ", false, false);

        // The arguments are separated by zero bytes.
        juce::MemoryBlock bytes;
        folder.getChildFile ("cmdline").loadFileAsData (bytes);
        const auto commandLine = juce::String::fromUTF8 ((const char*)bytes.getData(), (int)bytes.getSize())
                                     .replaceCharacter (0, ' ');

        // The name is printed with its parentheses, from the first '(' to the last ')'.
        text << process << " "
             << stat.fromFirstOccurrenceOf ("(", true, false).upToLastOccurrenceOf (")", true, false) << " "
             << state << " " << commandLine.trim() << "\n";
    }

    return text;
}

std::vector<pid_t> waitForNoChildProcesses (pid_t parent, int timeoutMs, const std::vector<pid_t>& ignored)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    const auto others = [&]
    {
        auto children = childProcessesOf (parent);
        // Children listed in ignored are removed here, so a process the caller expects to keep
        // running does not hold up the wait.
        children.erase (
            std::remove_if (children.begin(), children.end(),
                            [&] (pid_t child)
                            { return std::find (ignored.begin(), ignored.end(), child) != ignored.end(); }),
            children.end());
        return children;
    };

    auto children = others();

    while (!children.empty() && juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (10);
        children = others();
    }

    return children;
}

} // namespace brevolta
