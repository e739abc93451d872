#include "HelpButton.h"

#include "BinaryData.h"
#include "BrowserLauncher.h"
#include "KeyboardFocus.h"
#include "MakerSite.h"

namespace brevolta
{

HelpButton::HelpButton()
{
    const auto restingFace =
        juce::ImageCache::getFromMemory (BinaryData::ZRD_HelpOff_png, BinaryData::ZRD_HelpOff_pngSize);
    const auto litFace =
        juce::ImageCache::getFromMemory (BinaryData::ZRD_HelpOn_png, BinaryData::ZRD_HelpOn_pngSize);

    button.addListener (this);

    // A hit-test threshold of 0 lets the whole face take clicks, the
    // transparent inside of the resting face included.
    button.setImages (true, true, true,                              //
                      restingFace, 0.7f, juce::Colour (0x00000000u), // normal
                      litFace, 0.7f, juce::Colour (0x3f000000u),     // mouse over
                      litFace, 1.0f, juce::Colour (0x00000000u),     // pressed
                      0.0f);

    // A button takes the keyboard focus by default (Return would click it);
    // this one is for the mouse only.
    leaveKeyboardFocusAlone (*this);
    leaveKeyboardFocusAlone (button);

    addAndMakeVisible (button);
}

void HelpButton::resized()
{
    button.setBounds (0, 0, 35, 19);
}

void HelpButton::buttonClicked (juce::Button*)
{
    BrowserLauncher::open (MakerSite::getManualUrl());
    repaint();
}

} // namespace brevolta
