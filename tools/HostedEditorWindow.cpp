#include "HostedEditorWindow.h"

#include "WindowCapture.h"

namespace juce
{
// The message pump that JUCE's Linux plug-in hosts use; a console host has no
// modal loops to pump with.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace brevolta
{

class HostedEditorWindow::Window final : public juce::DocumentWindow
{
public:
    Window (juce::AudioProcessorEditor& content, juce::Point<int> topLeft)
        : juce::DocumentWindow (content.getName().isNotEmpty() ? content.getName() : juce::String ("Plug-in"),
                                juce::Colours::black, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setResizable (false, false);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }

    void closeButtonPressed() override { closeRequested = true; }

    bool closeRequested = false;
};

HostedEditorWindow::HostedEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow,
                                        juce::Point<int> topLeft)
    : editor (std::move (editorToShow))
{
    window = std::make_unique<Window> (*editor, topLeft);
}

std::unique_ptr<HostedEditorWindow> HostedEditorWindow::open (juce::AudioPluginInstance& instance,
                                                              juce::String& error, juce::Point<int> topLeft)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        error = "There is no display to show the editor on (set DISPLAY, or run under xvfb-run)";
        return nullptr;
    }

    if (!instance.hasEditor())
    {
        error = "The plug-in has no editor";
        return nullptr;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

    if (editor == nullptr)
    {
        error = "The plug-in did not create its editor";
        return nullptr;
    }

    std::unique_ptr<HostedEditorWindow> result (new HostedEditorWindow (std::move (editor), topLeft));

    // The window manager maps the window and the plug-in draws into its own
    // embedded window asynchronously.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (!result->window->isShowing() && juce::Time::getMillisecondCounter() < end)
        runMessageLoop (10);

    return result;
}

HostedEditorWindow::~HostedEditorWindow()
{
    window->clearContentComponent();
    window.reset();
    editor.reset();
    runMessageLoop (10);
}

void* HostedEditorWindow::getNativeWindowHandle() const
{
    auto* peer = window->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

bool HostedEditorWindow::isCloseRequested() const noexcept
{
    return window->closeRequested;
}

juce::Image HostedEditorWindow::capture (juce::Rectangle<int> area)
{
    return WindowCapture::captureWindowOf (*window, area);
}

void HostedEditorWindow::runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

void HostedEditorWindow::handleNextEvent()
{
    juce::dispatchNextMessageOnSystemQueue (false);
}

} // namespace brevolta
