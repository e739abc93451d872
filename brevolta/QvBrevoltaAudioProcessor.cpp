#include "QvBrevoltaAudioProcessor.h"

#include "QvBrevoltaAudioProcessorEditor.h"
#include "SafeXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr double distanceMaximumMetres = 152.4000000006; // 500 ft
constexpr double distanceDefaultMetres = 27.4320000001;  // 90 ft
constexpr double temperatureCelsius = 14.0;
constexpr double humidityPercent = 74.0;

constexpr int announcementDelayMs = 200;
constexpr std::int64_t offlineJumpAfterMs = 500;

// The state's own tag and version, and the longest text we parse: a real state
// is under 200 bytes. It is one element; a little room below it does no harm,
// while nesting thousands deep overflows the small stacks that hosts restore
// state on.
const char* const stateId = "Brv001";
constexpr int stateVersion = 2;
constexpr int maximumStateTextBytes = 64 * 1024;
constexpr int maximumStateDepth = 8;
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!", as JUCE's binary XML starts

// The longest block the work buffer and the engine are sized for, whatever a
// host announces (one asks for INT_MAX samples, 16 GB of doubles): a longer
// block is processed in pieces of this length, as any block longer than
// prepared is.
constexpr int longestPreparedBlock = 1 << 16;

/** The host's rate as the engine takes it, cut to a whole number; 0 when it is
    no usable rate. */
int engineSampleRate (double sampleRate) noexcept
{
    if (!std::isfinite (sampleRate) || sampleRate < 1.0 ||
        sampleRate >= (double)std::numeric_limits<int>::max())
        return 0;

    return (int)sampleRate;
}
/** The XML text of a state chunk, or an empty text when the chunk is none.

    JUCE's XML reader hands back an element that was cut short right after a
    complete attribute as if it were whole, with the attributes read so far. A
    state cut short is damaged, not partial: it must end its element. And
    JUCE's text handling steps over a UTF-8 sequence by its first byte alone,
    so a damaged sequence near the end of the text would make it read past the
    text: the text must be valid UTF-8, as every state we write is. */
juce::String completeStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    // Only the text that would be parsed counts against the limit: a length
    // field larger than the data present reads up to the end of the data.
    const auto textLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textBytes = std::min (sizeInBytes - 8, textLength);

    if (textLength <= 0 || textBytes > maximumStateTextBytes)
        return {};

    const auto* textStart = static_cast<const char*> (data) + 8;

    if (!juce::CharPointer_UTF8::isValidString (textStart, textBytes))
        return {};

    const auto text = juce::String::fromUTF8 (textStart, textBytes);
    return text.trimEnd().endsWithChar ('>') ? text : juce::String();
}

/** A number attribute, read as JUCE reads numbers. JUCE's reader adds up the
    exponent in an int, which overflows on ten significant digits or more (only
    a damaged state holds such a number): that number is taken as what it
    stands for, infinite for a positive exponent and 0 for a negative one. */
double readNumberAttribute (const juce::XmlElement& xml, const char* name)
{
    const auto text = xml.getStringAttribute (name);
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto isNegative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    auto hasDigits = false;

    for (auto hasPoint = false;; ++p)
    {
        if (p.isDigit())
            hasDigits = true;
        else if (!hasPoint && *p == '.')
            hasPoint = true;
        else
            break;
    }

    if (hasDigits && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const auto exponentIsNegative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        auto significantDigits = 0;

        for (; p.isDigit(); ++p)
            ++significantDigits;

        if (significantDigits > 9)
        {
            const auto magnitude = exponentIsNegative ? 0.0 : std::numeric_limits<double>::infinity();
            return isNegative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
}
} // namespace

//==============================================================================
QvBrevoltaAudioProcessor::QvBrevoltaAudioProcessor()
    : QvBrevoltaAudioProcessor (HostEnvironment::getDefault(), SettingsFile::getUserApplicationDataFolder())
{
}

QvBrevoltaAudioProcessor::QvBrevoltaAudioProcessor (HostEnvironment& environment,
                                                    const juce::File& applicationDataFolder)
    : juce::AudioProcessor (createBusesProperties()), hostEnvironment (environment),
      distanceModel (ParameterKind::distance, 0.0, distanceMaximumMetres, distanceDefaultMetres),
      distanceAttenuationModel (ParameterKind::attenuationDb, 0.0, 18.0, 1.5),
      gainModel (ParameterKind::gain, 0.0, 10.0, 1.0), engine (this), settingsFile (applicationDataFolder)
{
    auto makeParameter = [this] (const char* id, const ParameterModel& model)
    {
        const auto defaultNormalised = (float)model.toNormalised (model.defaultValue);
        return new HostParameter (id, id, 0.0f, 1.0f, defaultNormalised, this);
    };

    distanceParameter = makeParameter ("D", distanceModel);
    distanceAttenuationParameter = makeParameter ("DA", distanceAttenuationModel);
    gainParameter = makeParameter ("G", gainModel);

    addParameter (distanceParameter);
    addParameter (distanceAttenuationParameter);
    addParameter (gainParameter);

    startTimer (announcementDelayMs);

    resetParametersToDefaults();

    moveOldSettingsFile();
    settingsOptions = settingsFile.getOptions();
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
const juce::String QvBrevoltaAudioProcessor::getName() const
{
    return "Brevolta";
}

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

void QvBrevoltaAudioProcessor::releaseResources()
{
}

void QvBrevoltaAudioProcessor::setEngineValues (bool immediate) noexcept
{
    engine.setDistance ((double)distanceModel.getValueAsFloat(), immediate);
    engine.setDistanceAttenuation ((double)distanceAttenuationModel.getValueAsFloat(), immediate);
    engine.setGain ((double)gainModel.getValueAsFloat(), immediate);
    engine.setTemperature (temperatureCelsius, immediate);
    engine.setHumidity (humidityPercent, immediate);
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

double QvBrevoltaAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QvBrevoltaAudioProcessor::acceptsMidi() const
{
    return false;
}

bool QvBrevoltaAudioProcessor::producesMidi() const
{
    return false;
}

bool QvBrevoltaAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* QvBrevoltaAudioProcessor::createEditor()
{
    auto* editor = new QvBrevoltaAudioProcessorEditor (*this);
    editor->applyUnits (isMetric != 0);
    return editor;
}

bool QvBrevoltaAudioProcessor::hasEditor() const
{
    return true;
}

int QvBrevoltaAudioProcessor::getNumPrograms()
{
    return 0;
}

int QvBrevoltaAudioProcessor::getCurrentProgram()
{
    return 0;
}

void QvBrevoltaAudioProcessor::setCurrentProgram (int)
{
}

const juce::String QvBrevoltaAudioProcessor::getProgramName (int)
{
    return {};
}

void QvBrevoltaAudioProcessor::changeProgramName (int, const juce::String&)
{
}

//==============================================================================
void QvBrevoltaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The values go through single precision, as the engine sees them.
    juce::XmlElement root ("Root");
    root.setAttribute ("version", stateVersion);
    root.setAttribute ("id", stateId);
    root.setAttribute ("distance", (double)distanceModel.getValueAsFloat());
    root.setAttribute ("usUnits", isMetric.load() == 0 ? 1 : 0);
    root.setAttribute ("distanceAtt", (double)distanceAttenuationModel.getValueAsFloat());
    root.setAttribute ("gain", (double)gainModel.getValueAsFloat());

    copyXmlToBinary (root, destData);
}

void QvBrevoltaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's own reader of the chunk would expand the entities of a DTD (one
    // that refers to itself recurses until the stack overflows) and recurse
    // once per level of nesting. No state of ours has a DTD or nests deeply:
    // such a text is ignored as any damaged state is.
    const auto xml = SafeXml::parse (completeStateText (data, sizeInBytes), maximumStateDepth);

    if (xml == nullptr)
        return;

    // JUCE's integer reader negates in an int, which overflows on the most
    // negative one; no negative version is one we know.
    const auto versionText = xml->getStringAttribute ("version").trimStart();
    const auto version = versionText.startsWithChar ('-') ? 0 : versionText.getIntValue();

    if (version > 0 && xml->getStringAttribute ("id") == stateId)
    {
        // A value that is no finite number, or whose normalised form is none,
        // is skipped; a negative one counts as 0, where every range starts
        // (the curves have no real result below it). Values above the range
        // are passed on and clamped by the model.
        auto restore = [&xml] (const char* attribute, const ParameterModel& model, HostParameter& parameter)
        {
            if (!xml->hasAttribute (attribute))
                return;

            const auto value = readNumberAttribute (*xml, attribute);

            if (!std::isfinite (value))
                return;

            const auto normalised = (float)model.toNormalised (std::max (value, 0.0));

            if (std::isfinite (normalised))
                parameter.setValueNotifyingHost (normalised);
        };

        restore ("distance", distanceModel, *distanceParameter);
        restore ("gain", gainModel, *gainParameter);

        if (version > 1)
            restore ("distanceAtt", distanceAttenuationModel, *distanceAttenuationParameter);
    }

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
    return (double)distanceModel.getValueAsFloat();
}

double QvBrevoltaAudioProcessor::getTemperature() const
{
    return temperatureCelsius;
}

double QvBrevoltaAudioProcessor::getHumidity() const
{
    return humidityPercent;
}

double QvBrevoltaAudioProcessor::getAmount() const
{
    return 1.0;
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
void QvBrevoltaAudioProcessor::setGestureActive (HostParameter* parameter, bool active)
{
    if (parameter == nullptr)
        return;

    if (active)
        parameter->beginChangeGesture();
    else
        parameter->endChangeGesture();
}

void QvBrevoltaAudioProcessor::resetParametersToDefaults()
{
    auto reset = [] (HostParameter& parameter, const ParameterModel& model)
    { parameter.setValueNotifyingHost ((float)model.toNormalised (model.defaultValue)); };

    reset (*distanceParameter, distanceModel);
    reset (*gainParameter, gainModel);
    reset (*distanceAttenuationParameter, distanceAttenuationModel);
}

void QvBrevoltaAudioProcessor::timerCallback()
{
    // Announces each parameter to the host once, with no value change.
    for (auto* parameter : {distanceParameter, distanceAttenuationParameter, gainParameter})
    {
        parameter->beginChangeGesture();
        parameter->endChangeGesture();
    }

    stopTimer();
}

//==============================================================================
void QvBrevoltaAudioProcessor::setUnits (int metric, bool save)
{
    const auto isMetricChoice = metric != 0;
    isMetric = isMetricChoice ? 1 : 0;

    for (auto* model : {&distanceModel, &distanceAttenuationModel, &gainModel})
        model->setImperial (!isMetricChoice);

    if (save)
        saveSettings();

    notifyEditorOfUnits();
}

int QvBrevoltaAudioProcessor::getIsMetric() const noexcept
{
    return isMetric;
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
    settingsFile.writeUnits (isMetric != 0);
}

void QvBrevoltaAudioProcessor::notifyEditorOfUnits()
{
    // The editor refreshes every control on a processor change; the host is
    // not told, it asks for the texts again when it needs them.
    if (auto* listener = dynamic_cast<juce::AudioProcessorListener*> (getActiveEditor()))
        listener->audioProcessorChanged (this, ChangeDetails{}.withParameterInfoChanged (true));
}

juce::String QvBrevoltaAudioProcessor::unitsSettingText (bool metric)
{
    return SettingsFile::unitsText (metric);
}

bool QvBrevoltaAudioProcessor::isMetricUnitsText (juce::String text)
{
    return SettingsFile::isMetricUnitsText (text);
}

//==============================================================================
QvBrevoltaAudioProcessor::ParameterSlot
QvBrevoltaAudioProcessor::findParameter (const HostParameter* parameter) const noexcept
{
    // The delegate answers for the processor's own parameters and models; the
    // casts only undo the constness of this query.
    auto* self = const_cast<QvBrevoltaAudioProcessor*> (this);

    if (parameter != nullptr)
    {
        if (parameter == distanceParameter)
            return {&self->distanceModel, &self->normalisedDistance, "Distance"};

        if (parameter == distanceAttenuationParameter)
            return {&self->distanceAttenuationModel, &self->normalisedDistanceAttenuation, "Distance Att"};

        if (parameter == gainParameter)
            return {&self->gainModel, &self->normalisedGain, "Gain"};
    }

    return {nullptr, nullptr, ""};
}

void QvBrevoltaAudioProcessor::setParameterValue (const HostParameter* parameter,
                                                  double normalisedValue) noexcept
{
    const auto slot = findParameter (parameter);

    if (slot.model == nullptr || !std::isfinite (normalisedValue))
        return;

    slot.model->setFromNormalised (normalisedValue);
    slot.normalised->exchange (normalisedValue);
}

double QvBrevoltaAudioProcessor::getParameterValue (const HostParameter* parameter) const noexcept
{
    const auto slot = findParameter (parameter);
    return slot.normalised != nullptr ? slot.normalised->load() : 0.0;
}

double QvBrevoltaAudioProcessor::getParameterDefaultValue (const HostParameter* parameter) const noexcept
{
    const auto slot = findParameter (parameter);
    return slot.model != nullptr ? slot.model->toNormalised (slot.model->defaultValue) : 0.0;
}

juce::String QvBrevoltaAudioProcessor::getParameterName (const HostParameter* parameter) const
{
    return findParameter (parameter).name;
}

juce::String QvBrevoltaAudioProcessor::getParameterLabel (const HostParameter*) const
{
    return {};
}

juce::String QvBrevoltaAudioProcessor::getParameterText (const HostParameter* parameter,
                                                         double normalisedValue) const
{
    const auto slot = findParameter (parameter);

    if (slot.model == nullptr)
        return {};

    return slot.model->formatText (slot.model->fromNormalised (normalisedValue)) + " " +
           slot.model->unitSuffix();
}

juce::String QvBrevoltaAudioProcessor::getParameterCurrentValueAsText (const HostParameter* parameter) const
{
    const auto slot = findParameter (parameter);

    if (slot.model == nullptr)
        return {};

    return slot.model->formatText (slot.model->value.load()) + " " + slot.model->unitSuffix();
}

float QvBrevoltaAudioProcessor::getParameterValueForText (const HostParameter* parameter,
                                                          juce::String text) const
{
    const auto slot = findParameter (parameter);
    return slot.model != nullptr ? (float)slot.model->normalisedForText (text) : 0.0f;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QvBrevoltaAudioProcessor();
}
