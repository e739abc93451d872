#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brevolta
{

/** The information panel's small "Help" button: a click opens the product's
    manual on the maker's site in the default browser.

    All drawing is the image button's: the resting face at 0.7 opacity, the
    lit face darkened under the mouse and at full opacity while pressed. The
    faces are 70 x 38 pictures shown at half size.

    Message thread only.
*/
class HelpButton : public juce::Component, public juce::Button::Listener
{
public:
    HelpButton();

    void resized() override;
    void buttonClicked (juce::Button* clicked) override;

private:
    juce::ImageButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpButton)
};

} // namespace brevolta
