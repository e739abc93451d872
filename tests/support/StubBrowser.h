#pragma once

#include "TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <vector>

namespace brevolta
{

/** A program named xdg-open in a folder of its own that stands in for the
    browser: it adds the address it is given (its first argument) as a line to
    a record file and then stays a few seconds, as a browser started in the
    foreground does. A process whose PATH starts with getFolder() opens every
    page here instead of in a browser.
*/
class StubBrowser
{
public:
    StubBrowser();

    const juce::File& getFolder() const noexcept { return folder.get(); }

    /** getFolder() followed by the PATH of this process. */
    juce::String getSearchPath() const;

    /** The addresses opened so far, in order. */
    juce::StringArray getOpenedAddresses() const;

    /** Waits until this many addresses were opened; the addresses then. */
    juce::StringArray waitForOpenedAddresses (int count, int timeoutMs) const;

private:
    TemporaryFolder folder;
    juce::File record;
};

/** The processes, running or defunct, whose parent is this process id, as
    /proc shows them. */
std::vector<pid_t> childProcessesOf (pid_t parent);

/** What /proc says of these processes, one line each: the process id, the
    program's name, its state and its command line. */
juce::String describeProcesses (const std::vector<pid_t>& processes);

/** Waits until the process has no child left but those ignored; the others
    still there when the time ran out (empty when none was left). */
std::vector<pid_t> waitForNoChildProcesses (pid_t parent, int timeoutMs,
                                            const std::vector<pid_t>& ignored = {});

} // namespace brevolta
