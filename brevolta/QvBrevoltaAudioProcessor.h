#pragma once

#include "EqManager.h"
#include "EqManagerDelegate.h"
#include "HostEnvironment.h"
#include "ParameterSet.h"
#include "PeakMeterBank.h"
#include "SettingsFile.h"
#include "UpdateCheckThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace brevolta
{

/** The plug-in instance that the format wrappers create, one per instance in
    the host.

    It declares the buses (one stereo input, one stereo output; any layout with
    as many output as input channels is accepted), adds the three host
    parameters "D", "DA" and "G" of its ParameterSet, owns the air-absorption
    engine and answers its response-curve questions, and for every audio block
    hands each channel to the engine in double precision, stores the output
    peaks of channels 0 to 15 and advances the engine's smoothed values. It
    keeps the units choice in the per-user settings file, the two flags of the
    update check, and the saved state, whose chunk StateFormat writes and
    reads.

    Threads: processBlock runs on the host's audio thread; prepareToPlay,
    releaseResources and numChannelsChanged on a host thread that the wrapper
    never lets overlap processBlock; the state on the host's thread for state
    work; construction, destruction, the editor, the units and the settings
    file on the message thread. Values that cross threads are atomics: the
    parameters' values (ParameterSet), the meter peaks, the units flag and the
    update flags. The processor takes no lock of its own but the change-notice
    lock, which a state restore holds while it tells the listeners.

    Audio processing allocates nothing, locks nothing and never touches memory
    the engine was not prepared for: blocks longer than the prepared size are
    processed as consecutive blocks of the prepared size, channels beyond the
    prepared count pass through untouched, and before a usable prepare every
    channel passes through.

    The processor reports no latency and no tail, although the filter delays
    the sound by 256 samples at every setting.
*/
class QvBrevoltaAudioProcessor : public juce::AudioProcessor, public EqManagerDelegate, public juce::Timer
{
public:
    /** The processor of a real plug-in: JUCE's host detection, the user's own
        settings file. */
    QvBrevoltaAudioProcessor();

    /** A processor in the given host environment, with its settings file under
        the given application-data folder (tests use a temporary one). */
    QvBrevoltaAudioProcessor (HostEnvironment& environment, const juce::File& applicationDataFolder);

    ~QvBrevoltaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Brevolta"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** The plug-in's editor, showing the current units choice. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void numChannelsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The three parameters with their models: the editor reads and writes
        them, the host through the HostParameters. */
    ParameterSet& getParameterSet() noexcept { return parameters; }
    const ParameterSet& getParameterSet() const noexcept { return parameters; }

    /** Applies a units choice (1 metric, 0 imperial) to the flag and the models,
        saves the settings file when asked and refreshes an open editor; the
        host is not told. */
    void setUnits (int metric, bool save);

    /** True when lengths are shown in metric units, false for imperial. */
    bool usesMetricUnits() const noexcept { return metricUnits; }

    //==============================================================================
    /** Called by the update check when it ends, on its own thread. */
    void setUpdateCheckResult (bool newVersionExists) noexcept;
    bool isUpdateAvailable() const noexcept;
    bool isUpdateCheckDone() const noexcept;

    /** The thread of this processor's one update check, which an editor
        starts and cancels; it is joined when the processor goes. */
    UpdateCheckThread& getUpdateCheckThread() noexcept { return updateCheckThread; }

    /** The output peak of a channel since the last call, replaced by 0; 0 for
        a channel outside 0 to 15. */
    double readAndResetPeak (int outputChannel) noexcept;

    /** Fills the first count entries of out with the count-point response
        curve in dB; entries past out's end are left out, never written. */
    void getResponseCurve (std::vector<double>& out, int count) const;
    using juce::AudioProcessor::getResponseCurve;

    /** Held while the processor tells its listeners of a state change, which
        a host may restore on any thread: a listener that leaves under it (the
        editor, as it closes) is never called again afterwards. */
    juce::CriticalSection& getChangeNoticeLock() noexcept { return changeNoticeLock; }

private:
    //==============================================================================
    static juce::AudioProcessor::BusesProperties createBusesProperties();

    // EqManagerDelegate: the values the engine's response curve is drawn for.
    double getDistance() const override;
    double getTemperature() const override;
    double getHumidity() const override;
    double getAmount() const override { return 1.0; }

    /** The one-shot announcement: an empty change gesture on each parameter. */
    void timerCallback() override;

    void moveOldSettingsFile();
    void loadUnitsSetting();
    void saveSettings();
    void notifyEditorOfUnits();

    void reprepareIfChannelCountsChanged();
    void setEngineValues (bool immediate) noexcept;
    void processPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                       std::array<double, PeakMeterBank::numSlots>& peaks) noexcept;

    //==============================================================================
    HostEnvironment& hostEnvironment;

    ParameterSet parameters;

    bool isAudioSuite = false;
    std::int64_t prepareTime = 0;

    EqManager engine;
    PeakMeterBank peakMeters;
    std::vector<double> workBuffer;

    std::atomic<bool> updateCheckDone{false};
    std::atomic<bool> updateAvailable{false};
    // After the flags, so that its thread, which sets them, is joined before
    // they go.
    UpdateCheckThread updateCheckThread{[this] (bool newerVersionExists)
                                        { setUpdateCheckResult (newerVersionExists); }};

    int preparedInputChannels = 0;
    int preparedOutputChannels = 0;
    int preparedBlockSize = 0;
    double preparedSampleRate = 0.0;

    // What the engine and the work buffer can actually take: 0 until a prepare
    // with a usable rate and block size.
    int processingBlockSize = 0;
    int processingChannels = 0;

    // Written on the message thread only; read there and on the host's
    // thread for state work.
    std::atomic<bool> metricUnits{false};

    SettingsFile settingsFile;
    juce::CriticalSection changeNoticeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvBrevoltaAudioProcessor)
};

/** Starts an update check (see UpdateChecker.h) whose result goes to the
    processor's update flags through setUpdateCheckResult; a null processor
    hears nothing. The caller owns the thread and joins it. */
std::thread* startUpdateCheck (juce::String url, juce::String productKey, juce::String currentVersion,
                               QvBrevoltaAudioProcessor* processor,
                               std::shared_ptr<UpdateCheckCancellation> cancellation = nullptr);

} // namespace brevolta
