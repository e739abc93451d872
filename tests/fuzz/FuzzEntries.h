#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** The entry points of the fuzz targets of the readers of outside XML, as
    plain functions: the libFuzzer targets (FuzzTarget.cpp, a build of their
    own with clang) call one each, and a test replays the committed seed
    corpus through them in every build.

    Each takes any bytes and returns what went wrong, empty when nothing did:
    beyond what the sanitizers catch, each checks what its reader promises.
    No JUCE message manager is needed.
*/
namespace brevolta::FuzzEntries
{
/** StateFormat::read: the bytes as a whole chunk when they start with the
    chunk's magic, otherwise as the text of one. Every value read is finite. */
std::string readState (const std::uint8_t* data, std::size_t size);

/** SettingsFileText: the bytes as a settings file; what it reads, saved with
    metric units, reads back as the same keys and values with metric units,
    in valid UTF-8 with no NUL byte. */
std::string readSettingsFile (const std::uint8_t* data, std::size_t size);

/** VersionDocument::read: the bytes as a response body; a version read is
    compared with the running one. */
std::string readVersionDocument (const std::uint8_t* data, std::size_t size);

/** isVersionOlder: the bytes as two version texts, split at the first line
    break. No version is older than itself, and of two, at most one is older
    than the other. */
std::string compareVersions (const std::uint8_t* data, std::size_t size);
} // namespace brevolta::FuzzEntries
