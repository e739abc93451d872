#pragma once

namespace brevolta
{

/** Smooths one control value of the engine.

    A target set immediately replaces the value at once. A target set as pending
    is taken at the next advance, which starts a linear movement that would cover
    the remaining distance in round (0.1 x sample rate) samples. Owners that set
    the same target before every advance get an exponential approach with a time
    constant of about 100 ms that is linear within each block.

    Plain value type: no heap memory, safe to copy.
*/
class ParameterRamp
{
public:
    ParameterRamp() noexcept = default;

    /** Sets a new target. Non-finite values are ignored and the ramp keeps what
        it had, so a bad value can never turn the audio into NaN for good. */
    void set (double value, bool immediate) noexcept;

    /** Moves the ramp on by numSamples, then takes a pending target. */
    void advance (int numSamples) noexcept;

    /** The value numSamples ahead, without changing the ramp. valueAt (n) is
        bit for bit the current value after advance (n). */
    double valueAt (int numSamples) const noexcept;

    /** The pending target while one is pending, else the target. */
    double targetValue() const noexcept;

    /** Takes effect the next time a pending target is taken. */
    void setSampleRate (double newSampleRateHz) noexcept;

    double getCurrentValue() const noexcept { return currentValue; }
    double getStep() const noexcept { return step; }
    double getSampleRate() const noexcept { return sampleRateHz; }

    /** Length of a movement in samples at the current sample rate: at least 1,
        whatever the rate. */
    int getRampLengthSamples() const noexcept;

private:
    double sampleRateHz = 48000.0;
    double step = 0.0;
    double currentValue = 0.0;
    double target = 0.0;
    bool pending = false;
    double pendingTarget = 0.0;
};

} // namespace brevolta
