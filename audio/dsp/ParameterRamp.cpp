/*
 * Moves a value toward its target by a fixed step per sample. set either jumps at once or stores a
 * pending target. advance applies the current step, then turns a pending target into a step that
 * spans getRampLengthSamples. valueAt previews the same arithmetic without changing state. A
 * pending target takes effect only at the next advance.
 */
#include "ParameterRamp.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace brevolta
{

void ParameterRamp::set (double value, bool immediate) noexcept
{
    if (!std::isfinite (value))
        return;

    if (immediate)
    {
        currentValue = value;
        target = value;
        step = 0.0;
    }
    else
    {
        pendingTarget = value;
        pending = true;
    }
}

void ParameterRamp::advance (int numSamples) noexcept
{
    // Negative counts act as zero, so the ramp never runs backwards.
    const double n = double (std::max (numSamples, 0));

    if (step > 0.0)
    {
        currentValue = n * step + currentValue;

        // The negated test also ends the ramp at the target if the value became NaN.
        if (!(currentValue < target))
        {
            currentValue = target;
            step = 0.0;
        }
    }
    else if (step < 0.0)
    {
        currentValue = n * step + currentValue;

        if (!(currentValue > target))
        {
            currentValue = target;
            step = 0.0;
        }
    }

    if (pending)
    {
        pending = false;
        target = pendingTarget;
        // Example: at 48000 Hz the length is 4800, so moving from 0 to 1 gives a step of 1/4800.
        step = (target - currentValue) / double (getRampLengthSamples());
    }
}

double ParameterRamp::valueAt (int numSamples) const noexcept
{
    if (step == 0.0 || numSamples <= 0)
        return currentValue;

    const double v = double (numSamples) * step + currentValue;
    return step > 0.0 ? std::min (target, v) : std::max (target, v);
}

double ParameterRamp::targetValue() const noexcept
{
    return pending ? pendingTarget : target;
}

void ParameterRamp::setSampleRate (double newSampleRateHz) noexcept
{
    sampleRateHz = newSampleRateHz;
}

int ParameterRamp::getRampLengthSamples() const noexcept
{
    // round() rounds halves away from zero, as the ramp length wants. A rate
    // of 0 (or nonsense) still gives a one-sample ramp rather than a division
    // by zero.
    const double length = std::round (sampleRateHz * 0.1);

    if (!(length >= 1.0))
        return 1;

    // Clamped before converting, since converting a double beyond INT_MAX to int is undefined.
    if (length >= double (INT_MAX))
        return INT_MAX;

    return int (length);
}

} // namespace brevolta
