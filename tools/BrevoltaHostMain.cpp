// brevolta-host: the project's own small VST3 host. See HostCommandLine.h.

#include "HostCommandLine.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return brevolta::HostCommandLine::run (arguments, std::cout, std::cerr);
}
