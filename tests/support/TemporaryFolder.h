/*
 * Gives each instance a fresh directory under the system's temporary folder and deletes it
 * recursively on destruction.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace brevolta
{

/** A fresh folder under the system's temporary folder, removed afterwards. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("brevolta_test", {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

} // namespace brevolta
