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

/** The distance an engine starts at, at rest: 90 ft, the plug-in's default
    distance, so that an owner that sets the default first sees nothing glide. */
constexpr double startingDistanceMetres = 27.4320000001;
} // namespace brevolta::EngineConstants
