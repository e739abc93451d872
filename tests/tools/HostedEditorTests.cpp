// The built module's editor as a host shows it: in a window of the project's
// own host on the X display that tests/support/run-with-display starts, drawn
// by the plug-in into its own embedded window.

#include "BinaryData.h"
#include "HostCommandLine.h"
#include "HostedEditorWindow.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace brevolta;

namespace
{
const juce::File& modulePath()
{
    static const juce::File path (BREVOLTA_VST3_MODULE_PATH);
    return path;
}

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A module whose update check asks the maker's site must never be
        // opened by a test.
        if (juce::String (BREVOLTA_MODULE_UPDATE_HOST).isNotEmpty())
            GTEST_SKIP() << "This build's module checks for updates at " << BREVOLTA_MODULE_UPDATE_HOST
                         << "; configure with -DBREVOLTA_UPDATE_HOST= to run the editor's integration tests";

        juce::String error;
        plugin = HostedPlugin::load (modulePath(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<HostedEditorWindow> openEditor()
    {
        juce::String error;
        auto window = HostedEditorWindow::open (plugin->getInstance(), error);
        EXPECT_NE (window, nullptr) << error;
        return window;
    }

    /** The editor's background picture at the size the editor draws it. */
    static juce::Image background()
    {
        const auto full = juce::ImageCache::getFromMemory (BinaryData::ZRB_background_png,
                                                           BinaryData::ZRB_background_pngSize);
        return full.rescaled (750, 520, juce::Graphics::highResamplingQuality);
    }

    /** True when the picture shows the background at places no control draws
        over: the header strip and the lower middle. */
    static bool showsTheBackground (const juce::Image& picture)
    {
        const auto expected = background();
        const juce::Point<int> places[] = {{20, 10}, {375, 20}, {700, 15}, {450, 500}, {380, 300}};

        for (auto p : places)
        {
            const auto a = picture.getPixelAt (p.x, p.y);
            const auto b = expected.getPixelAt (p.x, p.y);

            if (std::abs (a.getRed() - b.getRed()) > 24 || std::abs (a.getGreen() - b.getGreen()) > 24 ||
                std::abs (a.getBlue() - b.getBlue()) > 24)
                return false;
        }

        return true;
    }

    /** Runs the message loop until the window shows the background, for up
        to five seconds: on a loaded machine the X server and the window
        manager may take a while to map and expose a new window. */
    static bool comesUpShowingTheBackground (HostedEditorWindow& window)
    {
        for (int waited = 0; waited < 5000; waited += 50)
        {
            HostedEditorWindow::runMessageLoop (50);

            if (showsTheBackground (window.capture()))
                return true;
        }

        return false;
    }

    std::unique_ptr<HostedPlugin> plugin;
};
} // namespace

TEST_F (HostedEditor, OpensAtItsSizeAndShowsThePlugInsOwnDrawing)
{
    auto window = openEditor();
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getEditor().getWidth(), 750);
    EXPECT_EQ (window->getEditor().getHeight(), 520);

    EXPECT_TRUE (comesUpShowingTheBackground (*window));
    const auto picture = window->capture();

    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 750);
    EXPECT_EQ (picture.getHeight(), 520);
}

TEST_F (HostedEditor, SurvivesOpeningAndClosingManyTimes)
{
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        auto window = openEditor();
        ASSERT_NE (window, nullptr);
        HostedEditorWindow::runMessageLoop (i % 2 == 0 ? 0 : 150);
    }

    auto window = openEditor();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (comesUpShowingTheBackground (*window));
}

TEST_F (HostedEditor, AStateRestoredWhileItIsOpenReachesTheParametersAndTheEditorStaysUp)
{
    ASSERT_TRUE (plugin->setParameterFromText ("D", "100 m"));
    const auto saved = plugin->getState();
    ASSERT_TRUE (plugin->setParameterFromText ("D", "5 m"));

    auto window = openEditor();
    ASSERT_NE (window, nullptr);
    HostedEditorWindow::runMessageLoop (200);

    plugin->setState (saved);
    HostedEditorWindow::runMessageLoop (300);

    auto* distance = plugin->findParameter ("D");
    ASSERT_NE (distance, nullptr);
    EXPECT_TRUE (distance->getCurrentValueAsText().startsWith ("100.0"));
    EXPECT_TRUE (comesUpShowingTheBackground (*window));

    window.reset();
    HostedEditorWindow::runMessageLoop (100);
    EXPECT_TRUE (distance->getCurrentValueAsText().startsWith ("100.0"));
}

TEST_F (HostedEditor, TheHostCommandSavesTheEditorsPicture)
{
    const auto file = juce::File::createTempFile (".png");
    std::ostringstream out, err;

    const auto status = HostCommandLine::run (
        {modulePath().getFullPathName(), "--editor-screenshot", file.getFullPathName()}, out, err);

    EXPECT_EQ (status, 0) << err.str();
    const auto picture = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();

    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 750);
    EXPECT_EQ (picture.getHeight(), 520);
    EXPECT_TRUE (showsTheBackground (picture));
}
