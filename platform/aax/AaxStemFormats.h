/*
 * Encodes each host channel layout as a single 32-bit code, with its index in the upper half and
 * its channel count in the lower half, and lists the offered formats with display names. The
 * helpers are constexpr, so every constant and the table are computed at compile time. Indices run
 * from 0 to 33 without gaps, and the position of each entry in allStemFormats equals its index. So
 * lastIndexSupportedWithoutHostAnswer, which is 12, covers the first 13 entries, ending at 7.1
 * DTS.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brevolta::Aax
{
/** A stem format is the host's code for a channel layout: the format's
    index in the host's list in the upper 16 bits and its channel count in
    the lower 16 bits, so that the channel count can be read from the code
    alone.
*/
using StemFormat = std::int32_t;

// The index is shifted as unsigned so that a negative index is not shifted as a signed value, and
// the count is masked to 16 bits so it cannot spill into the index. For example, stereo is (1 <<
// 16) | 2 = 65538.
constexpr StemFormat makeStemFormat (std::int32_t index, std::int32_t numChannels) noexcept
{
    return static_cast<StemFormat> (static_cast<std::uint32_t> (index) << 16 |
                                    (static_cast<std::uint32_t> (numChannels) & 0xffffu));
}

constexpr std::int32_t getStemFormatIndex (StemFormat format) noexcept
{
    // The signed right shift gives back a negative index: none is 0xFFFF0000, that is -65536, and
    // -65536 >> 16 is -1.
    return format >> 16;
}

constexpr std::int32_t getStemFormatChannelCount (StemFormat format) noexcept
{
    // The mask keeps the low 16 bits. For example, 5.1 is (6 << 16) | 6 = 393222, which gives 6
    // channels.
    return format & 0xffff;
}

namespace StemFormats
{
// An index of -1 with no channels gives the code -65536. It has no entry in allStemFormats.
inline constexpr StemFormat none = makeStemFormat (-1, 0);
inline constexpr StemFormat mono = makeStemFormat (0, 1);
inline constexpr StemFormat stereo = makeStemFormat (1, 2);
inline constexpr StemFormat lcr = makeStemFormat (2, 3);
inline constexpr StemFormat lcrs = makeStemFormat (3, 4);
// Quad, LCRS and first-order ambisonics all have 4 channels, and only the index tells them apart:
// LCRS is 196612 and quad is 262148.
inline constexpr StemFormat quad = makeStemFormat (4, 4);
inline constexpr StemFormat surround5_0 = makeStemFormat (5, 5);
inline constexpr StemFormat surround5_1 = makeStemFormat (6, 6);
inline constexpr StemFormat surround6_0 = makeStemFormat (7, 6);
// 6.1, 7.0 SDDS and 7.0 DTS all have 7 channels, so the channel count alone cannot identify a
// format.
inline constexpr StemFormat surround6_1 = makeStemFormat (8, 7);
inline constexpr StemFormat sdds7_0 = makeStemFormat (9, 7);
inline constexpr StemFormat sdds7_1 = makeStemFormat (10, 8);
inline constexpr StemFormat dts7_0 = makeStemFormat (11, 7);
inline constexpr StemFormat dts7_1 = makeStemFormat (12, 8);
// Height formats start at index 13, just past lastIndexSupportedWithoutHostAnswer, so they fall
// outside what a silent host is taken to support.
inline constexpr StemFormat surround7_0_2 = makeStemFormat (13, 9);
inline constexpr StemFormat surround7_1_2 = makeStemFormat (14, 10);
inline constexpr StemFormat ambisonics1 = makeStemFormat (15, 4);
inline constexpr StemFormat ambisonics2 = makeStemFormat (16, 9);
inline constexpr StemFormat ambisonics3 = makeStemFormat (17, 16);
inline constexpr StemFormat surround5_0_2 = makeStemFormat (18, 7);
inline constexpr StemFormat surround5_1_2 = makeStemFormat (19, 8);
inline constexpr StemFormat surround5_0_4 = makeStemFormat (20, 9);
inline constexpr StemFormat surround5_1_4 = makeStemFormat (21, 10);
inline constexpr StemFormat surround7_0_4 = makeStemFormat (22, 11);
inline constexpr StemFormat surround7_1_4 = makeStemFormat (23, 12);
inline constexpr StemFormat surround7_0_6 = makeStemFormat (24, 13);
inline constexpr StemFormat surround7_1_6 = makeStemFormat (25, 14);
inline constexpr StemFormat surround9_0_4 = makeStemFormat (26, 13);
inline constexpr StemFormat surround9_1_4 = makeStemFormat (27, 14);
inline constexpr StemFormat surround9_0_6 = makeStemFormat (28, 15);
inline constexpr StemFormat surround9_1_6 = makeStemFormat (29, 16);
inline constexpr StemFormat ambisonics4 = makeStemFormat (30, 25);
inline constexpr StemFormat ambisonics5 = makeStemFormat (31, 36);
inline constexpr StemFormat ambisonics6 = makeStemFormat (32, 49);
// Ambisonic channel counts are the order plus one, squared: order 1 gives 4, and order 7 gives 64.
inline constexpr StemFormat ambisonics7 = makeStemFormat (33, 64);

/** Hosts that say nothing about their stem formats are taken to support
    the formats up to this index (mono to 7.1 DTS). */
inline constexpr std::int32_t lastIndexSupportedWithoutHostAnswer = 12;
} // namespace StemFormats

// Pairs a code with its display name. The string_view refers to a literal, which lets the table be
// constexpr.
struct StemFormatEntry
{
    StemFormat format;
    std::string_view name;
};

/** Every stem format a plug-in may offer, in the order the effect
    description tries them. */
inline constexpr std::array<StemFormatEntry, 34> allStemFormats{{
    {StemFormats::mono, "Mono"},
    {StemFormats::stereo, "Stereo"},
    {StemFormats::lcr, "LCR"},
    {StemFormats::lcrs, "LCRS"},
    {StemFormats::quad, "Quad"},
    {StemFormats::surround5_0, "5.0"},
    {StemFormats::surround5_1, "5.1"},
    {StemFormats::surround6_0, "6.0"},
    {StemFormats::surround6_1, "6.1"},
    {StemFormats::sdds7_0, "7.0 SDDS"},
    {StemFormats::sdds7_1, "7.1 SDDS"},
    {StemFormats::dts7_0, "7.0 DTS"},
    {StemFormats::dts7_1, "7.1 DTS"},
    {StemFormats::surround7_0_2, "7.0.2"},
    {StemFormats::surround7_1_2, "7.1.2"},
    {StemFormats::ambisonics1, "Ambisonics 1st order"},
    {StemFormats::ambisonics2, "Ambisonics 2nd order"},
    {StemFormats::ambisonics3, "Ambisonics 3rd order"},
    {StemFormats::surround5_0_2, "5.0.2"},
    {StemFormats::surround5_1_2, "5.1.2"},
    {StemFormats::surround5_0_4, "5.0.4"},
    {StemFormats::surround5_1_4, "5.1.4"},
    {StemFormats::surround7_0_4, "7.0.4"},
    {StemFormats::surround7_1_4, "7.1.4"},
    {StemFormats::surround7_0_6, "7.0.6"},
    {StemFormats::surround7_1_6, "7.1.6"},
    {StemFormats::surround9_0_4, "9.0.4"},
    {StemFormats::surround9_1_4, "9.1.4"},
    {StemFormats::surround9_0_6, "9.0.6"},
    {StemFormats::surround9_1_6, "9.1.6"},
    {StemFormats::ambisonics4, "Ambisonics 4th order"},
    {StemFormats::ambisonics5, "Ambisonics 5th order"},
    {StemFormats::ambisonics6, "Ambisonics 6th order"},
    {StemFormats::ambisonics7, "Ambisonics 7th order"},
}};
} // namespace brevolta::Aax
