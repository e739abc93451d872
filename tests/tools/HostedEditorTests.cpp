// The built module's editor as a host shows it: in a window of the project's
// own host on the X display that tests/support/run-with-display starts, drawn
// by the plug-in into its own embedded window.

#include "BinaryData.h"
#include "HostCommandLine.h"
#include "HostedEditorWindow.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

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

        // Before any editor is up to be starved of the message thread by it.
        backgroundColours();
    }

    std::unique_ptr<HostedEditorWindow> openEditor()
    {
        juce::String error;
        auto window = HostedEditorWindow::open (plugin->getInstance(), error);
        EXPECT_NE (window, nullptr) << error;
        return window;
    }

    /** Places where no control draws over the background: the header strip
        and the lower middle. */
    static constexpr juce::Point<int> backgroundPlaces[] = {{20, 10}, {375, 20}, {700, 15}, {450, 500}, {380, 300}};

    /** The background picture's colours at those places, as the editor draws
        it at half size. Decoded and scaled once: the checks run on the
        message thread, which the plug-in needs for its own drawing. */
    static const std::vector<juce::Colour>& backgroundColours()
    {
        static const auto colours = []
        {
            const auto full = juce::ImageCache::getFromMemory (BinaryData::ZRB_background_png,
                                                               BinaryData::ZRB_background_pngSize);
            const auto drawn = full.rescaled (750, 520, juce::Graphics::highResamplingQuality);
            std::vector<juce::Colour> result;

            for (auto p : backgroundPlaces)
                result.push_back (drawn.getPixelAt (p.x, p.y));

            return result;
        }();

        return colours;
    }

    static bool isNear (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 24 && std::abs (a.getGreen() - b.getGreen()) <= 24 &&
               std::abs (a.getBlue() - b.getBlue()) <= 24;
    }

    /** True when the picture shows the background at places no control draws
        over. */
    static bool showsTheBackground (const juce::Image& picture)
    {
        for (size_t i = 0; i < std::size (backgroundPlaces); ++i)
            if (!isNear (picture.getPixelAt (backgroundPlaces[i].x, backgroundPlaces[i].y),
                         backgroundColours()[i]))
                return false;

        return true;
    }

    /** The same for what the window shows now, reading back only the pixels
        compared, so that the check holds the message thread for a moment. */
    static bool showsTheBackground (HostedEditorWindow& window)
    {
        for (size_t i = 0; i < std::size (backgroundPlaces); ++i)
        {
            const auto pixel = window.capture ({backgroundPlaces[i].x, backgroundPlaces[i].y, 1, 1});

            if (!pixel.isValid() || !isNear (pixel.getPixelAt (0, 0), backgroundColours()[i]))
                return false;
        }

        return true;
    }

    /** Runs the message loop until the window shows the background, for up
        to five seconds: on a loaded machine the X server and the window
        manager may take a while to map and expose a new window. The plug-in
        draws on this thread, during the message loop: the checks between
        its turns take little of the time. */
    static bool comesUpShowingTheBackground (HostedEditorWindow& window)
    {
        for (int waited = 0; waited < 5000; waited += 50)
        {
            HostedEditorWindow::runMessageLoop (50);

            if (showsTheBackground (window))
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
