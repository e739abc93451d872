#pragma once

namespace brevolta
{

/** What the engine asks its owner for when it draws the response curve.

    Only the response-curve functions of EqManager call these; audio processing
    works from the engine's own smoothed values. They may be called on any
    thread, while audio runs.
*/
class EqManagerDelegate
{
public:
    /** Distance between source and listener, in metres. */
    virtual double getDistance() const = 0;

    /** Air temperature in degrees Celsius. */
    virtual double getTemperature() const = 0;

    /** Relative humidity in percent. */
    virtual double getHumidity() const = 0;

    /** Wet share of the dry/wet mix (1 = filtered only). */
    virtual double getAmount() const = 0;

    virtual ~EqManagerDelegate() = default;
};

} // namespace brevolta
