// The X11 window code of JUCE that every editor stands on, in what the
// module's patched copy of it mends.

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

// After JUCE's headers: Xlib's macros (KeyPress, None) clash with its names.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

using namespace brevolta;

namespace
{
/** X errors that reach this process while it is installed. A GUI test
    program is not a JUCE application, so JUCE installs no handler of its own
    and, without this one, Xlib's default handler would end the program at the
    first error. */
struct XErrorRecorder
{
    using Handler = int (*) (Display*, XErrorEvent*);
    using SetErrorHandler = Handler (*) (Handler);

    inline static int count = 0;
    inline static int firstErrorCode = 0;
    inline static int firstRequestCode = 0;

    static int record (Display*, XErrorEvent* event)
    {
        if (count++ == 0)
        {
            firstErrorCode = event->error_code;
            firstRequestCode = event->request_code;
        }
        return 0;
    }

    explicit XErrorRecorder (SetErrorHandler setHandler) : set (setHandler)
    {
        count = firstErrorCode = firstRequestCode = 0;
        previous = set (record);
    }

    ~XErrorRecorder() { set (previous); }

    SetErrorHandler set;
    Handler previous = nullptr;
};

class PaintCounter final : public juce::Component
{
public:
    int paints = 0;

    PaintCounter() { setSize (100, 80); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
};
} // namespace

// A window's image goes to the X server through shared memory: the server
// attaches the image's segment when it reads the request. A window closed
// before the server has read it (a busy machine, an editor closed right after
// it painted) must not remove the segment under the server, which then fails
// the attach with BadAccess.
TEST (NativeWindowImages, AWindowClosedBeforeTheServerAttachedItsImageCausesNoXError)
{
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*) (Display*);
    using ServerCall = int (*) (Display*);
    using Sync = int (*) (Display*, Bool);

    juce::DynamicLibrary xlib{"libX11.so.6"};
    const auto openDisplay = (OpenDisplay)xlib.getFunction ("XOpenDisplay");
    const auto closeDisplay = (CloseDisplay)xlib.getFunction ("XCloseDisplay");
    const auto grabServer = (ServerCall)xlib.getFunction ("XGrabServer");
    const auto ungrabServer = (ServerCall)xlib.getFunction ("XUngrabServer");
    const auto sync = (Sync)xlib.getFunction ("XSync");
    const auto setErrorHandler = (XErrorRecorder::SetErrorHandler)xlib.getFunction ("XSetErrorHandler");
    ASSERT_TRUE (openDisplay != nullptr && closeDisplay != nullptr && grabServer != nullptr &&
                 ungrabServer != nullptr && sync != nullptr && setErrorHandler != nullptr);

    XErrorRecorder errors{setErrorHandler};

    PaintCounter content;
    GuiTest::DesktopWindow window{content};
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return content.paints > 0; }, 5000));
    // A round trip: the completion of that first paint is in hand, so the
    // next paint is not held back for it.
    juce::Desktop::getInstance().getMousePosition();

    // Larger than the image of the first paint: the next paint makes a new
    // one. Nothing paints until the peer is asked to.
    content.setSize (300, 240);
    content.repaint();

    // A second connection holds the server, so that it reads nothing of
    // ours until released: the new image's attach waits behind the grab.
    auto* holder = openDisplay (nullptr);
    ASSERT_NE (holder, nullptr);
    grabServer (holder);
    sync (holder, False);

    std::thread releaser ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        ungrabServer (holder);
        sync (holder, False);
    });

    const auto paintsBefore = content.paints;
    content.getPeer()->performAnyPendingRepaintsNow();
    const auto paintedWhileHeld = content.paints > paintsBefore;
    content.removeFromDesktop();

    releaser.join();
    closeDisplay (holder);

    // Another round trip: any error the server sent for our requests is in.
    juce::Desktop::getInstance().getMousePosition();
    GuiTest::runMessageLoop (50);

    EXPECT_TRUE (paintedWhileHeld);
    EXPECT_EQ (errors.count, 0) << "first X error " << errors.firstErrorCode << " for request "
                                << errors.firstRequestCode;
}
