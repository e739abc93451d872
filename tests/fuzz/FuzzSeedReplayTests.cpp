// The fuzz targets' committed seed corpora, replayed through the same entry
// points in every build (under ASan and UBSan in scripts/test's second run):
// the texts that once hung, crashed or over-read a reader stay among them.

#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace brevolta;

namespace
{
using Entry = std::string (*) (const std::uint8_t*, std::size_t);

struct Target
{
    const char* name;
    Entry entry;
};

void PrintTo (const Target& t, std::ostream* os)
{
    *os << t.name;
}

class FuzzSeeds : public ::testing::TestWithParam<Target>
{
};

TEST_P (FuzzSeeds, EverySeedPassesThroughItsReaderWithoutAProblem)
{
    namespace fs = std::filesystem;
    const auto folder = fs::path (BREVOLTA_FUZZ_CORPUS_DIR) / GetParam().name;
    ASSERT_TRUE (fs::is_directory (folder)) << folder;

    std::vector<fs::path> seeds;

    for (const auto& file : fs::directory_iterator (folder))
        if (file.is_regular_file())
            seeds.push_back (file.path());

    EXPECT_GE (seeds.size(), 5u);

    for (const auto& seed : seeds)
    {
        std::ifstream in (seed, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        EXPECT_EQ (GetParam().entry (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size()), "")
            << seed.filename();
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, FuzzSeeds,
                          ::testing::Values (Target{"state", &FuzzEntries::readState},
                                             Target{"settings_file", &FuzzEntries::readSettingsFile},
                                             Target{"version_document", &FuzzEntries::readVersionDocument},
                                             Target{"version_order", &FuzzEntries::compareVersions}),
                          [] (const auto& target) { return std::string (target.param.name); });
} // namespace
