#pragma once

/** The numbers that make the engine what it is, for its own parts and for
    those who drive it or show what it does. Plain constants: no JUCE, nothing
    to link. */
namespace brevolta::EngineConstants
{
/** The taps of every absorption kernel. The kernels are linear-phase and
    centred on kernelCentre, so the engine delays the sound by that many
    samples at every setting. */
constexpr int kernelLength = 512;
constexpr int kernelCentre = kernelLength / 2;

/** A distance attenuation of a dB per doubling of distance is the factor
    d^(-a / decibelsPerDoubling) for a distance d beyond 1 m: 20 log10 2,
    written with the digits the product has always used. */
constexpr double decibelsPerDoubling = 6.0206;

/** The values an engine starts at, at rest: the plug-in's defaults (a
    distance of 90 ft, 1.5 dB per doubling, unity gain, all wet), so that an
    owner that sets its defaults first sees nothing glide. The processor
    checks at compile time that they are its parameters' defaults. */
constexpr double startingDistanceMetres = 27.4320000001;
constexpr double startingAttenuationDbPerDoubling = 1.5;
constexpr double startingGainLinear = 1.0;
constexpr double startingAmount = 1.0;
} // namespace brevolta::EngineConstants
