#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The editor's images, drawn with code: the background picture with every
    static element of the editor face, and the small parts that the controls
    draw over it. Sizes and geometry follow the controls that draw over them.
    The lettering uses the DejaVu fonts read straight from their files, so
    the pictures do not depend on the machine's font settings and drawing
    them again gives the same bytes. */
namespace brevolta::Artwork
{
struct NamedImage
{
    juce::String fileName;
    juce::Image image;
};

/** All twelve images, in the order the build embeds them. Throws
    std::runtime_error naming the file when a DejaVu font file is missing. */
std::vector<NamedImage> drawAll();

/** The image of that file name among the drawn ones; an invalid image when
    there is none. */
juce::Image find (const std::vector<NamedImage>& images, const juce::String& fileName);

/** The PNG file's bytes for an image: 8-bit RGBA, not interlaced. */
juce::MemoryBlock encodePng (const juce::Image& image);

/** Draws every image and writes it as an 8-bit RGBA PNG into the folder. */
bool writeAll (const juce::File& folder, juce::String& error);

/** What the preview shows the controls set to. Knob values are the knobs'
    own, 0 to 1. */
struct PreviewSettings
{
    double distance = 0.4;
    double distanceAttenuation = 0.35;
    double gain = 0.5;
    bool metric = true;
    bool helpLit = false;
};

/** The editor as a user would see it, put together from the drawn images:
    the background at half size, the knobs' textures and pointers turned as
    the knob turns them, the switch thumb, the help button's face, and the
    panel's texts, plot and meter imitated where the panel and meter draw
    them. For looking at the artwork; scale 2 shows it at the background's
    full resolution. */
juce::Image drawPreview (const std::vector<NamedImage>& images, const PreviewSettings& settings, int scale);

/** Where a knob's pointer dot is centred, in editor coordinates, for a value. */
juce::Point<float> largePointerCentre (double value);
juce::Point<float> smallPointerCentre (juce::Point<float> knobTopLeft, double value);
} // namespace brevolta::Artwork
