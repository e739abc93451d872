#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** Counts a component's repaint requests as they are made, without a window
    or a message loop: JUCE hands every request of a visible component (and
    of its children, as an area) to the component's cached image first, and
    this one counts them and lets none through. Install it with attach();
    the component owns it from then on. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    int wholeComponent = 0; // repaint() of the component itself
    int areas = 0;          // areas of it, such as a child's repaint

    static RepaintCounter& attach (juce::Component& component)
    {
        component.setVisible (true);
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        return *counter;
    }

    int total() const noexcept { return wholeComponent + areas; }
    void reset() noexcept { wholeComponent = areas = 0; }

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        ++wholeComponent;
        return false;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++areas;
        return false;
    }

    void releaseResources() override {}
};

} // namespace brevolta
