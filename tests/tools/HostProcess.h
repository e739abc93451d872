#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace brevolta
{
/** The project's host (brevolta-host) run as a program of its own, as a user
    runs a host: its standard input and output are pipes to this process, its
    standard error goes where ours does. A host still running when this goes
    is asked to end (its input is closed), then killed after a few seconds.

    One thread at a time.
*/
class HostProcess
{
public:
    /** Starts the program with these arguments and with HOME and
        XDG_CONFIG_HOME moved into the folder given, so that its settings
        file is its own; everything else of our environment (DISPLAY) is
        passed on, but for the variables given as NAME=VALUE in
        environment, which replace ours. isRunning is false when it could not
        be started. */
    HostProcess (const juce::File& program, const juce::StringArray& arguments, const juce::File& homeFolder,
                 const juce::StringArray& environment = {});
    ~HostProcess();

    HostProcess (const HostProcess&) = delete;
    HostProcess& operator= (const HostProcess&) = delete;

    bool isRunning() const noexcept { return pid > 0; }

    /** The program's process id while it runs. */
    pid_t getProcessId() const noexcept { return pid; }

    /** Sends one line to the program's standard input. */
    bool send (const juce::String& line);

    /** The next line that the program writes, without its newline; false when
        none came within the time or the program's output ended. */
    bool readLine (juce::String& line, int timeoutMs);

    /** Closes the program's input and waits for it to end; its exit status,
        or -1 when it had to be killed or did not exit normally. */
    int finish (int timeoutMs);

private:
    pid_t pid = -1;
    int toProgram = -1;
    int fromProgram = -1;
    juce::String pending;
};
} // namespace brevolta
