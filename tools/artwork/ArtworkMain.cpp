// Draws the editor's twelve images and writes them as PNG files.
//
//   brevolta-artwork [OUTPUT_FOLDER]
//
// Without an argument the images go to the source tree's resources/ folder,
// where the build embeds them. The drawing depends only on this code and on
// the DejaVu fonts, so running it again reproduces the committed files.

#include "Artwork.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (BREVOLTA_RESOURCES_FOLDER);

    juce::String error;

    if (!Artwork::writeAll (folder, error))
    {
        std::cerr << "brevolta-artwork: " << error << "\n";
        return 1;
    }

    std::cout << "Wrote the images to " << folder.getFullPathName() << "\n";
    return 0;
}
