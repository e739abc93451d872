#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in for the information panel's help button, so that the panel
    builds on its own; the real button replaces it. */
class HelpButton : public juce::Component
{
public:
    HelpButton();
};
