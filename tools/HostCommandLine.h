#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace brevolta
{

/** The console host's command line: loads a VST3 plug-in, prints what a host
    sees of it, sets its parameters, renders audio through it and saves or
    restores its state.

    brevolta-host <module.vst3> [options]
      --info                  print the plug-in's identity and parameters
      --set ID=VALUE          set a parameter to a normalised value (0 to 1)
      --set-text ID=TEXT      set a parameter from a text, such as "D=50 m"
      --in FILE.wav           render this file
      --test-signal           render the built-in two-second test signal
      --out FILE.wav          where the rendered audio goes (24-bit WAV)
      --block N               block size in samples (default 512)
      --prepared-block N      prepare the plug-in for blocks of at most N samples (default: the
                              block size); a larger --block sends longer blocks than prepared,
                              as some offline renders do against the VST3 rules
      --rate HZ               sample rate of the test signal (default 48000)
      --load-state FILE       restore the plug-in's state from a file first
      --save-state FILE       save the plug-in's state at the end
      --editor                open the plug-in's editor in a window until it is closed
      --instances N           load N instances (1 to 4); --editor opens the editor of each in
                              a window of its own, one closed window ends that editor while
                              the others run on; every other option acts on the first
      --editor-screenshot FILE.png
                              open the editor and save what its window shows as PNG
      --play                  while the editor is open, play the source (--in or
                              --test-signal) through the plug-in in real time, over
                              and over (nothing is heard)
      --control               with --editor: once the editor shows, print "editor WINDOW" (its
                              X window, in decimal) and take commands on standard input, one a
                              line, while it is open: "value ID" prints "value ID NORMALISED
                              TEXT"; "close", or the end of the input, closes the editor

    A parameter ID is the plug-in's own (such as D), the host's number, or the
    parameter's name. Options run in this order: load state, set parameters,
    print, render, editor, save state. The editor needs an X display. With
    --control a test program in another process drives the editor through
    the X server and reads the parameters back.
*/
class HostCommandLine
{
public:
    HostCommandLine() = delete;

    /** Runs the command; arguments exclude the program name. Returns the exit
        code: 0 on success, 1 for a failure, 2 for a usage error. Must run on
        the message thread. */
    static int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

    static const char* getUsage() noexcept;
};

} // namespace brevolta
