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
    // embedded window asynchronously. JUCE takes the window for showing as
    // soon as it has asked for the map; the window system has it on screen
    // only once the window manager has got to it.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (!(result->window->isShowing() && WindowCapture::isViewable (*result->window)) &&
           juce::Time::getMillisecondCounter() < end)
        runMessageLoop (10);

    result->keepThePlugInViewsSize();
    return result;
}

void HostedEditorWindow::keepThePlugInViewsSize()
{
    // The window is mapped at a placeholder size (the document window's
    // smallest, 128 x 128) and takes the plug-in view's size once the view is
    // attached to it. On a loaded machine JUCE's X11 window can then act on
    // a configure event from the window manager that still carries the
    // placeholder, after the view's size: the window and the editor stay at
    // 128 x 128 with the view cut off. A scale factor set on the editor makes
    // it ask the view for its size again; repeat until the size holds.
    constexpr int settledRounds = 4;
    int unchanged = 0;
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    while (unchanged < settledRounds && juce::Time::getMillisecondCounter() < end)
    {
        runMessageLoop (50);
        const auto before = editor->getBounds();
        editor->setScaleFactor (1.0f);
        unchanged = editor->getBounds() == before ? unchanged + 1 : 0;
    }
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
