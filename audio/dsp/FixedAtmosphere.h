#pragma once

/** The air the plug-in places every sound in: temperature and humidity are no
    parameters of the plug-in but fixed at these values (the row "London
    (Spring)" of the editor's table of atmospheres).

    The choice is the processor's: it gives the engine this air with every
    block and answers it when the engine's response curve asks. It lives here,
    beside the engine, because the engine starts its ramps in this air (a new
    engine then designs its first kernels for it and nothing glides when the
    processor first sets it), and the engine, its tests and the benchmark,
    which drive the engine as the processor does, do not see the processor's
    folder. */
namespace brevolta::FixedAtmosphere
{
constexpr double temperatureCelsius = 14.0;
constexpr double humidityPercent = 74.0;
} // namespace brevolta::FixedAtmosphere
