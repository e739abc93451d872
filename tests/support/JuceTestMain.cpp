// Runs a test program with JUCE's message manager, and with the home and
// configuration folders moved to a fresh temporary folder first: processors
// that the tests create, directly, through the AAX description or hosted from
// the built module, read and write the per-user settings file, and no test may
// read or write the user's own. Each process gets a folder of its own, so
// running the binary by hand, or many tests in parallel, never shares one. The
// temporary folder moves there too: the tests' own folders are then never
// shared with another process either, and go with the home.
//
// A death test's child process runs the program again for one statement and
// ends without unwinding; it works in its parent's home, which the parent
// removes, so that nothing it makes outlives the test.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace
{
class TemporaryHome
{
public:
    explicit TemporaryHome (const std::string& programName)
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern =
            std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + programName + ".XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }

        folder = pattern;
        const auto config = folder / ".config";
        const auto temporary = folder / "tmp";
        std::filesystem::create_directories (config);
        std::filesystem::create_directories (temporary);
        ::setenv ("HOME", folder.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv ("TMPDIR", temporary.c_str(), 1);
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

bool isDeathTestChild (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && std::string (argv[i]).rfind ("--gtest_internal_run_death_test", 0) == 0)
            return true;

    return false;
}

std::string programNameOf (int argc, char** argv)
{
    const auto name =
        argc > 0 && argv[0] != nullptr ? std::filesystem::path (argv[0]).filename().string() : std::string();
    return name.empty() ? std::string ("brevolta_tests") : name;
}
} // namespace

int main (int argc, char** argv)
{
    const auto deathTestChild = isDeathTestChild (argc, argv);
    ::testing::InitGoogleTest (&argc, argv);
    std::optional<TemporaryHome> home;

    if (!deathTestChild)
        home.emplace (programNameOf (argc, argv));

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    return result;
}
