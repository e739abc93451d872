#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brevolta
{

/** A hosted plug-in's editor in a window of its own on the desktop, as a host
    shows it: the plug-in draws into its own window, embedded in ours.

    Message thread only. The instance must outlive the window.
*/
class HostedEditorWindow
{
public:
    /** Opens the editor in a window whose top left corner is at topLeft on
        the screen and waits until the window shows. nullptr and an error when
        the plug-in has no editor or there is no desktop to show it on. */
    static std::unique_ptr<HostedEditorWindow> open (juce::AudioPluginInstance& instance,
                                                     juce::String& error,
                                                     juce::Point<int> topLeft = {60, 60});

    /** Closes the window and deletes the editor. */
    ~HostedEditorWindow();

    HostedEditorWindow (const HostedEditorWindow&) = delete;
    HostedEditorWindow& operator= (const HostedEditorWindow&) = delete;

    /** The host's side of the editor (its size is the plug-in view's). */
    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    /** The window's handle in the windowing system (an X window ID on Linux). */
    void* getNativeWindowHandle() const;

    /** True once the user has asked to close the window. */
    bool isCloseRequested() const noexcept;

    /** What the window shows now, read back from the windowing system: the
        plug-in's own drawing; all of it, or this area. */
    juce::Image capture (juce::Rectangle<int> area = {});

    /** Runs the message loop, which also drives the plug-in's timers and
        drawing, for this long. */
    static void runMessageLoop (int milliseconds);

    /** Sleeps until the next event (the plug-ins' own ones come through the
        same run loop) and handles it. A host waiting for its windows to close
        loops on this rather than looking for events every few milliseconds:
        an idle host then costs next to nothing, and what the process spends
        is the plug-ins'. */
    static void handleNextEvent();

private:
    class Window;

    HostedEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::Point<int> topLeft);
    void keepThePlugInViewsSize();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Window> window;
};

} // namespace brevolta
