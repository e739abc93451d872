#pragma once

#include "ArtworkStyle.h"

/** The editor's face: everything that does not move, drawn at twice the
    editor's size (the editor draws it at half size). Every element that a
    control draws over sits where that control's bounds and drawing put it;
    the coordinates in ArtworkBackground.cpp are the editor's. */
namespace brevolta::ArtworkBackground
{
/** 1500 × 1040, fully opaque, ARGB so that its PNG carries an alpha channel
    like the other images. */
juce::Image draw (const ArtworkStyle::Fonts& fonts);
} // namespace brevolta::ArtworkBackground
