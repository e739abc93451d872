// Draws the editor's twelve images and writes them as PNG files.
//
//   brevolta-artwork [OUTPUT_FOLDER]
//   brevolta-artwork --preview PREVIEW_FOLDER
//
// Without an argument the images go to the source tree's resources/ folder,
// where the build embeds them. The drawing depends only on this code and on
// the DejaVu fonts, so running it again reproduces the committed files.
//
// With --preview it writes pictures of the editor put together from the
// images instead (at the editor's size and at twice it, and with the controls
// at their ends), and a sheet of the small images, to look at the artwork as
// the user will see it.

#include "Artwork.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

using namespace brevolta;

namespace
{
/** The eleven small images side by side on a mid-grey ground, at their own size. */
juce::Image drawImageSheet (const std::vector<Artwork::NamedImage>& images)
{
    juce::Image sheet (juce::Image::ARGB, 1240, 730, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff4a4d52));
    int x = 10, y = 10, rowHeight = 0;

    for (const auto& [fileName, image] : images)
    {
        if (image.getWidth() > 1000)
            continue;

        if (x + image.getWidth() > sheet.getWidth())
        {
            x = 10;
            y += rowHeight + 10;
            rowHeight = 0;
        }

        g.setColour (juce::Colour (0xff2b2d31));
        g.drawRect (x - 1, y - 1, image.getWidth() + 2, image.getHeight() + 2);
        g.drawImageAt (image, x, y);
        x += image.getWidth() + 10;
        rowHeight = juce::jmax (rowHeight, image.getHeight());
    }

    return sheet;
}

bool writePreviews (const juce::File& folder, juce::String& error)
{
    std::vector<Artwork::NamedImage> images;

    try
    {
        images = Artwork::drawAll();
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }

    Artwork::PreviewSettings lowest;
    lowest.distance = lowest.distanceAttenuation = lowest.gain = 0.0;
    lowest.metric = false;
    Artwork::PreviewSettings highest;
    highest.distance = highest.distanceAttenuation = highest.gain = 1.0;
    highest.helpLit = true;

    const struct
    {
        const char* fileName;
        Artwork::PreviewSettings settings;
        int scale;
    } previews[] = {
        {"preview.png", {}, 1},
        {"preview-2x.png", {}, 2},
        {"preview-lowest-2x.png", lowest, 2},
        {"preview-highest-2x.png", highest, 2},
    };

    if (!folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    const auto sheet = Artwork::encodePng (drawImageSheet (images));

    if (!folder.getChildFile ("images.png").replaceWithData (sheet.getData(), sheet.getSize()))
    {
        error = "cannot write into " + folder.getFullPathName();
        return false;
    }

    for (const auto& preview : previews)
    {
        const auto file = folder.getChildFile (preview.fileName);
        const auto png = Artwork::encodePng (Artwork::drawPreview (images, preview.settings, preview.scale));

        if (!file.replaceWithData (png.getData(), png.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const bool preview = argc > 2 && juce::String (argv[1]) == "--preview";

    if (argc > (preview ? 3 : 2) || (argc > 1 && !preview && juce::String (argv[1]).startsWith ("-")))
    {
        std::cerr << "usage: brevolta-artwork [OUTPUT_FOLDER]\n"
                     "       brevolta-artwork --preview PREVIEW_FOLDER\n";
        return 2;
    }

    const auto folder = preview    ? here.getChildFile (argv[2])
                        : argc > 1 ? here.getChildFile (argv[1])
                                   : juce::File (BREVOLTA_RESOURCES_FOLDER);

    juce::String error;

    if (!(preview ? writePreviews (folder, error) : Artwork::writeAll (folder, error)))
    {
        std::cerr << "brevolta-artwork: " << error << "\n";
        return 1;
    }

    std::cout << "Wrote the " << (preview ? "previews" : "images") << " to " << folder.getFullPathName()
              << "\n";
    return 0;
}
