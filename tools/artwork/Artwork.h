#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The editor's images, drawn with code: the background picture with every
    static element of the editor face, and the small parts that the controls
    draw over it. Sizes and geometry follow the controls that draw over them;
    see the comments beside each drawing function. */
namespace Artwork
{
struct NamedImage
{
    juce::String fileName;
    juce::Image image;
};

/** All twelve images, in the order the build embeds them. */
std::vector<NamedImage> drawAll();

/** Draws every image and writes it as an 8-bit RGBA PNG into the folder. */
bool writeAll (const juce::File& folder, juce::String& error);
} // namespace Artwork
