// Runs the plug-in tests with JUCE's message manager, and with the home and
// configuration folders moved to a fresh temporary folder first, so that no
// test (nor a processor a test creates) reads or writes the user's settings.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
class TemporaryHome
{
public:
    TemporaryHome()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern =
            std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brevolta_tests.XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }

        folder = pattern;
        const auto config = folder / ".config";
        std::filesystem::create_directories (config);
        ::setenv ("HOME", folder.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    std::filesystem::path folder;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const TemporaryHome home;

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    return result;
}
