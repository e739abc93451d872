/*
 * Runs a program as a child process whose standard input and output are pipes to this one. It gets
 * a replaced HOME and XDG_CONFIG_HOME, the caller's NAME=VALUE variables, and the rest of this
 * environment. send writes whole lines to the program's input. readLine collects its output in
 * pending and hands it back one line at a time. finish closes the input, then waits for the exit
 * or kills the program; the destructor runs it before closing the output pipe.
 */
#include "HostProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace brevolta
{
HostProcess::HostProcess (const juce::File& program, const juce::StringArray& arguments,
                          const juce::File& homeFolder, const juce::StringArray& environment)
{
    // -1 marks an end that is not open; if a pipe cannot be made, the constructor returns with pid
    // still -1, so isRunning is false.
    int input[2] = {-1, -1}, output[2] = {-1, -1};

    // O_CLOEXEC keeps these ends out of the program; the duplicates made as its stdin and stdout
    // by dup2 lose that flag and stay open.
    if (::pipe2 (input, O_CLOEXEC) != 0 || ::pipe2 (output, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> argumentTexts{program.getFullPathName().toStdString()};

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    std::vector<std::string> environmentTexts{
        "HOME=" + homeFolder.getFullPathName().toStdString(),
        "XDG_CONFIG_HOME=" + homeFolder.getChildFile (".config").getFullPathName().toStdString()};

    // Each entry of our environment that starts with one of these prefixes is dropped, so the
    // values given here win.
    std::vector<std::string> replaced{"HOME=", "XDG_CONFIG_HOME="};

    for (const auto& variable : environment)
    {
        environmentTexts.push_back (variable.toStdString());
        // The prefix keeps its '=', so "PATH=" removes PATH but not a variable such as PATHEXT.
        replaced.push_back (variable.upToFirstOccurrenceOf ("=", true, false).toStdString());
    }

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text (*variable);
        auto isReplaced = false;

        for (const auto& name : replaced)
            isReplaced = isReplaced || text.rfind (name, 0) == 0;

        if (!isReplaced)
            environmentTexts.push_back (text);
    }

    // The pointers point into the strings' own buffers, so both vectors must outlive posix_spawn;
    // the final null ends argv and envp.
    const auto pointersTo = [] (std::vector<std::string>& texts)
    {
        std::vector<char*> pointers;

        for (auto& text : texts)
            pointers.push_back (text.data());

        pointers.push_back (nullptr);
        return pointers;
    };

    auto argv = pointersTo (argumentTexts);
    auto envp = pointersTo (environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);

    // This process ignores SIGPIPE (below); the program starts with the default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t started = -1;

    // posix_spawn does not search PATH, so argv[0] must be the program's full path.
    if (::posix_spawn (&started, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0)
        pid = started;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    ::close (input[0]);
    ::close (output[1]);
    // With the program's ends closed here, read returns 0 once the program ends, and closing
    // toProgram gives the program end of input.
    toProgram = input[1];
    fromProgram = output[0];

    // A program that has gone must not take this one with it.
    std::signal (SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess()
{
    // Waits up to 5 s, then kills.
    finish (5000);

    if (fromProgram >= 0)
        ::close (fromProgram);
}

bool HostProcess::send (const juce::String& line)
{
    if (toProgram < 0)
        return false;

    const auto text = (line + "\n").toStdString();
    // A short write counts as failure; with SIGPIPE ignored, writing to a program that has gone
    // returns -1 instead of ending this process.
    return ::write (toProgram, text.data(), text.size()) == (ssize_t)text.size();
}

bool HostProcess::readLine (juce::String& line, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    for (;;)
    {
        // Buffered lines come first, so a second line that arrived in the same read returns
        // without waiting.
        if (const auto newline = pending.indexOfChar ('\n'); newline >= 0)
        {
            line = pending.substring (0, newline);
            pending = pending.substring (newline + 1);
            return true;
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (fromProgram < 0 || now >= end)
            return false;

        pollfd output{fromProgram, POLLIN, 0};

        // On a timeout or an interrupted poll, the loop checks the deadline again.
        if (::poll (&output, 1, (int)(end - now)) <= 0)
            continue;

        char bytes[512];
        const auto count = ::read (fromProgram, bytes, sizeof (bytes));

        // 0 means the program closed its output; a negative count is a read error.
        if (count <= 0)
            return false;

        pending += juce::String::fromUTF8 (bytes, (int)count);
    }
}

int HostProcess::finish (int timeoutMs)
{
    if (toProgram >= 0)
    {
        ::close (toProgram);
        toProgram = -1;
    }

    if (pid <= 0)
        return -1;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    int status = 0;

    for (;;)
    {
        // Checked every 10 ms without blocking until the deadline passes.
        if (::waitpid (pid, &status, WNOHANG) == pid)
            break;

        // The blocking waitpid after SIGKILL reaps the killed program so it does not stay a
        // zombie.
        if (juce::Time::getMillisecondCounter() >= end)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            pid = -1;
            return -1;
        }

        juce::Thread::sleep (10);
    }

    pid = -1;
    // A program ended by a signal also gives -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace brevolta
