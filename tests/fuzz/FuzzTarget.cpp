// One libFuzzer target: BREVOLTA_FUZZ_ENTRY names the entry point of
// FuzzEntries that it runs. A problem that an entry reports ends the run as
// a finding, as a sanitizer's report does.

#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto problem = brevolta::FuzzEntries::BREVOLTA_FUZZ_ENTRY (data, size);

    if (!problem.empty())
    {
        std::fprintf (stderr, "%s\n", problem.c_str());
        std::abort();
    }

    return 0;
}
