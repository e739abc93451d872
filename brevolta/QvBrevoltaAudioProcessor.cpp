#include "QvBrevoltaAudioProcessor.h"

#include "EngineConstants.h"
#include "FixedAtmosphere.h"
#include "ParameterRanges.h"
#include "QvBrevoltaAudioProcessorEditor.h"
#include "StateFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace brevolta
{

namespace
{
constexpr int announcementDelayMs = 200;
constexpr std::int64_t offlineJumpAfterMs = 500;

// The longest block the work buffer and the engine are sized for, whatever a
// host announces (one asks for INT_MAX samples, 16 GB of doubles): a longer
// block is processed in pieces of this length, as any block longer than
// prepared is.
constexpr int longestPreparedBlock = 1 << 16;

// The engine starts at rest where the parameters start, so that the
// constructor's setting of the defaults makes nothing glide.
static_assert (EngineConstants::startingDistanceMetres == ParameterRanges::distanceDefaultMetres &&
                   EngineConstants::startingAttenuationDbPerDoubling ==
                       ParameterRanges::attenuationDefaultDbPerDoubling &&
                   EngineConstants::startingGainLinear == ParameterRanges::gainDefaultLinear,
               "the engine's starting values must be the parameters' defaults");

/** The host's rate as the engine takes it, cut to a whole number; 0 when it is
    no usable rate. */
int engineSampleRate (double sampleRate) noexcept
{
    if (!std::isfinite (sampleRate) || sampleRate < 1.0 ||
        sampleRate >= (double)std::numeric_limits<int>::max())
        return 0;

    return (int)sampleRate;
}
} // namespace

//==============================================================================
QvBrevoltaAudioProcessor::QvBrevoltaAudioProcessor()
    : QvBrevoltaAudioProcessor (HostEnvironment::getDefault(), SettingsFile::getUserApplicationDataFolder())
{
}

QvBrevoltaAudioProcessor::QvBrevoltaAudioProcessor (HostEnvironment& environment,
                                                    const juce::File& applicationDataFolder)
    : juce::AudioProcessor (createBusesProperties()), hostEnvironment (environment), engine (this),
      settingsFile (applicationDataFolder)
{
    parameters.addTo (*this);

    startTimer (announcementDelayMs);

    parameters.resetToDefaults();

    moveOldSettingsFile();
    loadUnitsSetting();

    // Nothing is prepared yet, so under the one host that needs it this
    // prepares once with a rate and block size of 0.
    reprepareIfChannelCountsChanged();

    saveSettings();
}

QvBrevoltaAudioProcessor::~QvBrevoltaAudioProcessor()
{
    // The timer base outlives every member: stop it before anything is torn
    // down so its callback can never see a half-destroyed processor.
    stopTimer();
    saveSettings();
}

juce::AudioProcessor::BusesProperties QvBrevoltaAudioProcessor::createBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

//==============================================================================
void QvBrevoltaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = maximumExpectedSamplesPerBlock;
    preparedSampleRate = sampleRate;
    preparedOutputChannels = getMainBusNumOutputChannels();
    preparedInputChannels = getMainBusNumInputChannels();

    processingBlockSize = 0;
    processingChannels = 0;

    // A rate or block size of 0 (one host's first prepare comes from our own
    // constructor with both at 0) never reaches the engine, and a prepare that
    // cannot get its memory throws nothing into the host: until a usable
    // prepare, audio passes through.
    const auto workSize = std::clamp (maximumExpectedSamplesPerBlock, 0, longestPreparedBlock);
    const auto rateHz = engineSampleRate (sampleRate);

    try
    {
        workBuffer = std::vector<double> ((size_t)workSize, 0.0);

        if (rateHz > 0 && workSize > 0)
        {
            const auto numChannels = getTotalNumOutputChannels();
            engine.setSampleRate (rateHz);
            engine.prepare (workSize, numChannels);

            if (engine.getMaxBlockSize() == workSize)
            {
                processingBlockSize = workSize;
                processingChannels = numChannels;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
    }

    isAudioSuite = hostEnvironment.isInAAXAudioSuite (*this);
    prepareTime = hostEnvironment.nowNanoseconds();
}

void QvBrevoltaAudioProcessor::setEngineValues (bool immediate) noexcept
{
    engine.setDistance ((double)parameters.distance().getModel().getValueAsFloat(), immediate);
    engine.setDistanceAttenuation ((double)parameters.distanceAttenuation().getModel().getValueAsFloat(),
                                   immediate);
    engine.setGain ((double)parameters.gain().getModel().getValueAsFloat(), immediate);
    engine.setTemperature (FixedAtmosphere::temperatureCelsius, immediate);
    engine.setHumidity (FixedAtmosphere::humidityPercent, immediate);
}

void QvBrevoltaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto totalSamples = std::max (0, buffer.getNumSamples());
    const auto numMetered = std::min (buffer.getNumChannels(), (int)PeakMeterBank::numSlots);

    // A block longer than the work buffer is processed as consecutive blocks of
    // the prepared size, so the audio is what a host sending prepared-size
    // blocks would get.
    std::array<double, PeakMeterBank::numSlots> peaks{};
    auto startSample = 0;

    do
    {
        const auto remaining = totalSamples - startSample;
        const auto pieceLength =
            processingBlockSize > 0 ? std::min (remaining, processingBlockSize) : remaining;
        processPiece (buffer, startSample, pieceLength, peaks);
        startSample += pieceLength;
    } while (startSample < totalSamples);

    if (processingBlockSize > 0)
        for (auto channel = 0; channel < numMetered; ++channel)
            peakMeters.storePeak (&peaks[(size_t)channel], 1, (size_t)channel);
}

void QvBrevoltaAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int startSample,
                                             int numSamples,
                                             std::array<double, PeakMeterBank::numSlots>& peaks) noexcept
{
    // Offline renders must not glide: once the 500 ms after a prepare are over,
    // the engine jumps to the values before the targets are renewed.
    if (isAudioSuite && (hostEnvironment.nowNanoseconds() - prepareTime) / 1000000 > offlineJumpAfterMs)
        setEngineValues (true);

    setEngineValues (false);

    if (processingBlockSize > 0)
    {
        auto* work = workBuffer.data();

        for (auto channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            if (numSamples > 0)
            {
                const auto* input = buffer.getReadPointer (channel, startSample);

                for (auto i = 0; i < numSamples; ++i)
                    work[i] = (double)input[i];
            }

            // Channels the engine was not prepared for pass through untouched
            // (and are metered as they are).
            if (channel < processingChannels)
            {
                engine.process (work, numSamples, channel);

                if (numSamples > 0)
                {
                    auto* output = buffer.getWritePointer (channel, startSample);

                    for (auto i = 0; i < numSamples; ++i)
                        output[i] = (float)work[i];
                }
            }

            if (channel < (int)PeakMeterBank::numSlots)
            {
                auto& peak = peaks[(size_t)channel];
                peak = std::max (peak, PeakMeterBank::peakOf (work, numSamples));
            }
        }
    }

    engine.advanceSmoothers (numSamples);
}

juce::AudioProcessorEditor* QvBrevoltaAudioProcessor::createEditor()
{
    auto* editor = new QvBrevoltaAudioProcessorEditor (*this);
    editor->applyUnits (metricUnits);
    return editor;
}

//==============================================================================
void QvBrevoltaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateFormat::write ({parameters.distance().getModel().value.load(),
                         parameters.distanceAttenuation().getModel().value.load(),
                         parameters.gain().getModel().value.load(), metricUnits.load()},
                        destData);
}

void QvBrevoltaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = StateFormat::read (data, sizeInBytes);

    if (!restored.has_value())
        return;

    // In this order, each telling the host.
    if (restored->distanceMetres.has_value())
        parameters.distance().restore (*restored->distanceMetres);

    if (restored->gainLinear.has_value())
        parameters.gain().restore (*restored->gainLinear);

    if (restored->distanceAttenuationDbPerDoubling.has_value())
        parameters.distanceAttenuation().restore (*restored->distanceAttenuationDbPerDoubling);

    // JUCE calls each listener after letting go of its own lock; an editor
    // that is closing meanwhile waits here before it leaves the listeners.
    const juce::ScopedLock noticeLock (changeNoticeLock);
    updateHostDisplay();
}

//==============================================================================
void QvBrevoltaAudioProcessor::numChannelsChanged()
{
    reprepareIfChannelCountsChanged();
}

void QvBrevoltaAudioProcessor::reprepareIfChannelCountsChanged()
{
    const auto inputs = getMainBusNumInputChannels();
    const auto outputs = getMainBusNumOutputChannels();
    const auto countsChanged = inputs != preparedInputChannels || outputs != preparedOutputChannels;

    // One VST3 host changes the channel counts without preparing again.
    if (countsChanged && wrapperType == wrapperType_VST3 && hostEnvironment.isDigitalPerformer())
        prepareToPlay (preparedSampleRate, preparedBlockSize);
}

bool QvBrevoltaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannels() == layouts.getMainInputChannels();
}

//==============================================================================
double QvBrevoltaAudioProcessor::getDistance() const
{
    return (double)parameters.distance().getModel().getValueAsFloat();
}

double QvBrevoltaAudioProcessor::getTemperature() const
{
    return FixedAtmosphere::temperatureCelsius;
}

double QvBrevoltaAudioProcessor::getHumidity() const
{
    return FixedAtmosphere::humidityPercent;
}

//==============================================================================
void QvBrevoltaAudioProcessor::setUpdateCheckResult (bool newVersionExists) noexcept
{
    updateAvailable = newVersionExists;
    updateCheckDone = true;
}

bool QvBrevoltaAudioProcessor::isUpdateAvailable() const noexcept
{
    return updateAvailable;
}

bool QvBrevoltaAudioProcessor::isUpdateCheckDone() const noexcept
{
    return updateCheckDone;
}

std::thread* startUpdateCheck (juce::String url, juce::String productKey, juce::String currentVersion,
                               QvBrevoltaAudioProcessor* processor,
                               std::shared_ptr<UpdateCheckCancellation> cancellation)
{
    UpdateCheckResultHandler reportResult;

    if (processor != nullptr)
        reportResult = [processor] (bool newerVersionExists)
        { processor->setUpdateCheckResult (newerVersionExists); };

    return startUpdateCheck (std::move (url), std::move (productKey), std::move (currentVersion),
                             std::move (reportResult), std::move (cancellation));
}

double QvBrevoltaAudioProcessor::readAndResetPeak (int outputChannel) noexcept
{
    if (outputChannel < 0)
        return 0.0;

    return peakMeters.readAndReset ((size_t)outputChannel);
}

void QvBrevoltaAudioProcessor::getResponseCurve (std::vector<double>& out, int count) const
{
    engine.getResponseCurve (out, count);
}

//==============================================================================
void QvBrevoltaAudioProcessor::timerCallback()
{
    // Announces each parameter to the host once, with no value change.
    parameters.announce();
    stopTimer();
}

//==============================================================================
void QvBrevoltaAudioProcessor::setUnits (int metric, bool save)
{
    const auto metricChoice = metric != 0;
    metricUnits = metricChoice;
    parameters.setImperial (!metricChoice);

    if (save)
        saveSettings();

    notifyEditorOfUnits();
}

void QvBrevoltaAudioProcessor::moveOldSettingsFile()
{
    settingsFile.moveOldFile();
}

void QvBrevoltaAudioProcessor::loadUnitsSetting()
{
    setUnits (settingsFile.readIsMetric() ? 1 : 0, false);
}

void QvBrevoltaAudioProcessor::saveSettings()
{
    settingsFile.writeUnits (metricUnits);
}

void QvBrevoltaAudioProcessor::notifyEditorOfUnits()
{
    // The editor refreshes every control on a processor change; the host is
    // not told, it asks for the texts again when it needs them.
    if (auto* listener = dynamic_cast<juce::AudioProcessorListener*> (getActiveEditor()))
        listener->audioProcessorChanged (this, ChangeDetails{}.withParameterInfoChanged (true));
}

} // namespace brevolta

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new brevolta::QvBrevoltaAudioProcessor();
}
