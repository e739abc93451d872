/*
 * Turns the host's arguments into an Options record, checks how they combine, then drives
 * HostedPlugin instances in a fixed order: load every instance, restore state, set parameters,
 * print, fix the bus layout, render, show editors, save state. Only the first instance receives
 * state, parameters, layout, rendering, playback and control commands; the others are loaded so
 * their editors can be opened. Every failure after parsing goes through fail and exits with 1,
 * while a usage problem exits with 2. The editor paths pump the message loop themselves, so run
 * has to be called on the message thread.
 */
#include "HostCommandLine.h"

#include "HostedEditorWindow.h"
#include "HostedPlugin.h"
#include "LivePlayback.h"
#include "TestSignal.h"
#include "WavFile.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace brevolta
{

namespace
{
// Filled by parse alone; run and showEditor only read it afterwards.
struct Options
{
    juce::File module;
    bool printInfo = false;
    // All of these are set before any of textValues, so a --set-text for the same parameter wins
    // whatever the argument order; within one list a later entry overrides an earlier one.
    std::vector<std::pair<juce::String, float>> normalisedValues;
    std::vector<std::pair<juce::String, juce::String>> textValues;
    std::optional<juce::File> inputFile;
    bool useTestSignal = false;
    std::optional<juce::File> outputFile;
    int blockSizeSamples = 512;
    // --prepared-block accepts only positive numbers, so 0 here always means the option was not
    // given.
    int preparedBlockSize = 0; // 0: the block size
    int numInstances = 1;
    bool playWhileEditorOpen = false;
    // Also the rate the plug-ins load at when there is neither --in nor --test-signal.
    double testSignalRateHz = 48000.0;
    std::optional<juce::File> stateToLoad;
    std::optional<juce::File> stateToSave;
    bool showEditor = false;
    bool takeCommands = false;
    std::optional<juce::File> editorScreenshot;
};

// A relative path is taken from the current working directory, so "out.wav" lands where the host
// was started.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Splits at the first '=': "D=50 m" gives key "D" and value "50 m". "=5" and text without '=' fail
// because equals is 0 or -1, and a key of only spaces fails after trimming; an empty value such as
// "D=" is accepted.
bool splitAssignment (const juce::String& assignment, juce::String& key, juce::String& value)
{
    const auto equals = assignment.indexOfChar ('=');

    if (equals <= 0)
        return false;

    key = assignment.substring (0, equals).trim();
    value = assignment.substring (equals + 1).trim();
    return key.isNotEmpty();
}

// A character check only, so getFloatValue and getDoubleValue never see words such as "half",
// which they would read as 0; the digit requirement rejects texts such as "-" or ".".
bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789");
}

/** Parses the arguments; returns an error text when they are not usable. */
juce::String parse (const juce::StringArray& args, Options& options)
{
    // Options may come in any order; the first argument not starting with '-' is the module, and a
    // second one is an error.
    bool haveModule = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Consumes the following argument as this option's value by advancing the loop index, so
        // that value is never parsed as an option itself; false when the option is the last
        // argument.
        const auto next = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
                return false;

            value = args[++i];
            return true;
        };

        juce::String value;

        if (arg == "--info")
        {
            options.printInfo = true;
        }
        else if (arg == "--test-signal")
        {
            options.useTestSignal = true;
        }
        else if (arg == "--editor")
        {
            options.showEditor = true;
        }
        else if (arg == "--play")
        {
            options.playWhileEditorOpen = true;
        }
        else if (arg == "--control")
        {
            options.takeCommands = true;
        }
        else if (arg == "--set" || arg == "--set-text")
        {
            juce::String key, setting;

            if (!next (value) || !splitAssignment (value, key, setting))
                return arg + " needs ID=VALUE";

            if (arg == "--set-text")
            {
                options.textValues.emplace_back (key, setting);
            }
            else
            {
                // The range is checked here because setParameter passes the value to the plug-in
                // unchanged. A text such as "50 m" fails isNumber, and the message points the user
                // to --set-text.
                if (!isNumber (setting) || setting.getFloatValue() < 0.0f || setting.getFloatValue() > 1.0f)
                    return "--set needs a normalised number (0 to 1); use --set-text for a text such as \"50 "
                           "m\"";

                options.normalisedValues.emplace_back (key, setting.getFloatValue());
            }
        }
        else if (arg == "--in" || arg == "--out" || arg == "--load-state" || arg == "--save-state" ||
                 arg == "--editor-screenshot")
        {
            if (!next (value))
                return arg + " needs a file";

            // All five targets are std::optional<juce::File>, so the conditional yields a
            // reference to the member to fill; a repeated option replaces the earlier file.
            auto& target = arg == "--in"           ? options.inputFile
                           : arg == "--out"        ? options.outputFile
                           : arg == "--load-state" ? options.stateToLoad
                           : arg == "--save-state" ? options.stateToSave
                                                   : options.editorScreenshot;
            target = fileFromArgument (value);
        }
        else if (arg == "--block" || arg == "--prepared-block")
        {
            // The ten-digit limit keeps getLargeIntValue in range before it is compared with the
            // int maximum: "2147483647" is accepted, "2147483648" rejected. "0" and texts with a
            // sign or a point are rejected too.
            if (!next (value) || !value.containsOnly ("0123456789") || value.length() > 10 ||
                value.getLargeIntValue() <= 0 || value.getLargeIntValue() > std::numeric_limits<int>::max())
                return arg + " needs a positive whole number of samples";

            (arg == "--block" ? options.blockSizeSamples : options.preparedBlockSize) = value.getIntValue();
        }
        else if (arg == "--instances")
        {
            // One digit only, so "01" and "10" are rejected along with 0 and 5 to 9.
            if (!next (value) || !value.containsOnly ("0123456789") || value.length() > 1 ||
                value.getIntValue() < 1 || value.getIntValue() > 4)
                return "--instances needs a number of instances from 1 to 4";

            options.numInstances = value.getIntValue();
        }
        else if (arg == "--rate")
        {
            if (!next (value) || !isNumber (value) || value.getDoubleValue() < 8000.0 ||
                value.getDoubleValue() > 768000.0)
                return "--rate needs a sample rate in Hz (8000 to 768000)";

            options.testSignalRateHz = value.getDoubleValue();
        }
        else if (arg.startsWith ("-"))
        {
            return "Unknown option " + arg;
        }
        else if (!haveModule)
        {
            options.module = fileFromArgument (arg);
            haveModule = true;
        }
        else
        {
            return "Only one plug-in module can be given";
        }
    }

    if (!haveModule)
        return "No plug-in module given";

    if (options.inputFile.has_value() && options.useTestSignal)
        return "Give either --in or --test-signal, not both";

    // From here the combinations are checked. --play needs a source and a window to play behind.
    // Otherwise a source and --out must come together, so "--in a.wav" alone or "--out b.wav"
    // alone is refused, while neither (only --info, say) is fine. With --play, --out is optional.
    const auto haveSource = options.inputFile.has_value() || options.useTestSignal;

    if (options.playWhileEditorOpen)
    {
        if (!haveSource)
            return "--play needs a source (--in or --test-signal)";

        if (!options.showEditor && !options.editorScreenshot.has_value())
            return "--play plays while the editor is open: give --editor or --editor-screenshot";
    }
    else if (haveSource != options.outputFile.has_value())
    {
        return "Rendering needs both a source (--in or --test-signal) and --out";
    }

    // Commands are read only by runUnderControl, which needs the --editor window;
    // --editor-screenshot alone does not count.
    if (options.takeCommands && !options.showEditor)
        return "--control needs --editor";

    return {};
}

// Prints the description fields, then one line per parameter with the normalised default and value
// to six decimals, so 0.5 prints as 0.500000.
void printInfo (HostedPlugin& plugin, std::ostream& out)
{
    const auto& d = plugin.getDescription();
    auto& instance = plugin.getInstance();

    out << "Plug-in:   " << d.name << "\n"
        << "Vendor:    " << d.manufacturerName << "\n"
        << "Version:   " << d.version << "\n"
        << "Category:  " << d.category << "\n"
        << "Format:    " << d.pluginFormatName << "\n"
        << "Module:    " << d.fileOrIdentifier << "\n"
        << "Channels:  " << instance.getTotalNumInputChannels() << " in, "
        << instance.getTotalNumOutputChannels() << " out\n"
        << "Latency:   " << instance.getLatencySamples() << " samples\n"
        << "Tail:      " << instance.getTailLengthSeconds() << " s\n"
        << "Parameters (index, ID, name, default, value, text):\n";

    for (const auto& p : plugin.getParameters())
    {
        out << "  " << p.index << "  " << p.id << "  \"" << p.name << "\"  "
            << juce::String (p.defaultValue, 6) << "  " << juce::String (p.value, 6) << "  " << p.text
            << "\n";
    }
}

/** Lines of commands from standard input, read without waiting. */
class CommandInput
{
public:
    /** Reads whatever has arrived. False once the input has ended. */
    bool readAvailable()
    {
        // poll with a zero timeout only reports whether a read would return at once, so this loop
        // drains what has arrived without ever blocking the message loop it runs beside.
        while (!ended)
        {
            pollfd input{STDIN_FILENO, POLLIN, 0};

            if (::poll (&input, 1, 0) <= 0)
                break;

            char bytes[512];
            // A count of 0 means the input has ended; a negative count from a read error takes the
            // same branch below.
            const auto count = ::read (STDIN_FILENO, bytes, sizeof (bytes));

            if (count > 0)
            {
                pending += juce::String::fromUTF8 (bytes, (int)count);
            }
            else
            {
                // A last line without its newline still counts.
                ended = true;
                // When the input already ended with a newline this adds an empty line, which
                // runUnderControl skips.
                pending += "\n";
            }
        }

        return !ended;
    }

    /** Takes the next whole line, trimmed; false when there is none yet. */
    bool takeLine (juce::String& line)
    {
        // Only complete lines are taken; a partial one stays in pending until its newline arrives
        // in a later readAvailable.
        const auto end = pending.indexOfChar ('\n');

        if (end < 0)
            return false;

        line = pending.substring (0, end).trim();
        pending = pending.substring (end + 1);
        return true;
    }

private:
    // Bytes read but not yet taken as lines; it may end in a partial line.
    juce::String pending;
    bool ended = false;
};

/** Runs the open editor under the commands of another program (see --control)
    until it says close, its input ends or the user closes the window. */
void runUnderControl (HostedPlugin& plugin, HostedEditorWindow& window, std::ostream& out)
{
    // The handle goes through pointer_sized_uint so it prints as a plain decimal number rather
    // than as a pointer.
    out << "editor " << (juce::uint64) (juce::pointer_sized_uint)window.getNativeWindowHandle() << std::endl;

    CommandInput input;

    // Each pass runs the editor's messages for about 10 ms and then handles every complete line
    // that has arrived, so each command is answered within one pass.
    while (!window.isCloseRequested())
    {
        HostedEditorWindow::runMessageLoop (10);

        const auto inputOpen = input.readAvailable();
        juce::String line;

        while (input.takeLine (line))
        {
            // The text after the first space: "value D" gives "D". "value" alone is trimmed, does
            // not start with "value " and gets the unknown-command answer.
            const auto key = line.fromFirstOccurrenceOf (" ", false, false).trim();

            // "close" returns at once and leaves any later lines unread; showEditor then returns
            // and its windows close.
            if (line == "close")
                return;

            if (line.isEmpty())
                continue;

            if (line.startsWith ("value ") && key.isNotEmpty())
            {
                // Uses the same lookup as --set, so the ID can be the plug-in's, the host's number
                // or the name. std::endl flushes so the driving program sees each answer at once.
                if (auto* parameter = plugin.findParameter (key))
                    out << "value " << key << " " << juce::String (parameter->getValue(), 6) << " "
                        << parameter->getCurrentValueAsText() << std::endl;
                else
                    out << "error no parameter " << key << std::endl;
            }
            else
            {
                out << "error unknown command " << line << std::endl;
            }
        }

        // Input that has ended still gets its last lines answered above before the editor closes.
        if (!inputOpen)
            return;
    }
}

/** Waits until every window is closed; each one closed ends its editor at
    once, as a host does when the user closes a plug-in's window, while the
    others run on. */
void runUntilAllClosed (std::vector<std::unique_ptr<HostedEditorWindow>>& windows)
{
    // A closed window is reset to nullptr rather than erased, so the loop ends once every entry is
    // null.
    const auto isOpen = [] (const auto& window) { return window != nullptr; };

    while (std::any_of (windows.begin(), windows.end(), isOpen))
    {
        // Close requests are checked after each event, so a window goes as soon as the event that
        // closed it has been handled.
        HostedEditorWindow::handleNextEvent();

        for (auto& window : windows)
            if (window != nullptr && window->isCloseRequested())
                window.reset();
    }
}

/** Opens the editor of every instance (of the first alone for a picture
    only); saves the first one's picture and/or waits until the user has
    closed them all, with the audio playing through the first instance
    meanwhile when asked to. Returns an error text, empty on success. */
juce::String showEditor (const std::vector<std::unique_ptr<HostedPlugin>>& plugins, const Options& options,
                         const juce::AudioBuffer<float>& audio, double sampleRateHz, std::ostream& out)
{
    // Without --editor only the picture is wanted, so only the first instance's editor opens even
    // when several instances are loaded.
    const auto numEditors = options.showEditor ? plugins.size() : 1;
    std::vector<std::unique_ptr<HostedEditorWindow>> windows;

    for (size_t i = 0; i < numEditors; ++i)
    {
        juce::String error;
        // Each window sits 120 pixels further down and right than the one before: (60,60),
        // (180,180), (300,300), (420,420) for four instances, so they do not cover one another
        // exactly.
        const auto offset = 60 + 120 * (int)i;
        windows.push_back (HostedEditorWindow::open (plugins[i]->getInstance(), error, {offset, offset}));

        // Returning here destroys the windows already opened, along with the vector.
        if (windows.back() == nullptr)
            return error;
    }

    // Declared after windows, so it is destroyed before the windows are.
    LivePlayback playback;

    // Plays through the first instance only, with the rendering block size. When --out was given,
    // audio already holds the rendered result, because render works in place.
    if (options.playWhileEditorOpen &&
        !playback.start (plugins.front()->getInstance(), audio, sampleRateHz, options.blockSizeSamples))
        return "cannot play the audio through the plug-in";

    if (options.editorScreenshot.has_value())
    {
        // Long enough for several of the editor's own refreshes to be drawn.
        HostedEditorWindow::runMessageLoop (600);

        // Only the first window is captured, even when several are open.
        const auto picture = windows.front()->capture();
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;

        // Any of the three steps can fail (an invalid capture, PNG encoding or writing the file),
        // and each failure gives the same message.
        if (!picture.isValid() || !format.writeImageToStream (picture, png) ||
            !options.editorScreenshot->replaceWithData (png.getData(), png.getDataSize()))
            return "cannot save the editor's picture to " + options.editorScreenshot->getFullPathName();

        out << "Saved the editor's picture (" << picture.getWidth() << " x " << picture.getHeight() << ") to "
            << options.editorScreenshot->getFullPathName() << "\n";
    }

    // Control covers the first instance's window only; the other windows stay open until the
    // commands end, then all close together.
    if (options.showEditor && options.takeCommands)
        runUnderControl (*plugins.front(), *windows.front(), out);
    else if (options.showEditor)
        runUntilAllClosed (windows);

    // Returning destroys playback and then every window, closing the editors; with only
    // --editor-screenshot this happens as soon as the picture is saved.
    return {};
}

// Reports a failure after parsing, prefixed with the program's name; exit code 1 keeps it apart
// from usage errors, which return 2.
int fail (std::ostream& err, const juce::String& message)
{
    err << "brevolta-host: " << message << "\n";
    return 1;
}
} // namespace

const char* HostCommandLine::getUsage() noexcept
{
    return "Usage: brevolta-host <module.vst3> [options]\n"
           "  --info                  print the plug-in's identity and parameters\n"
           "  --set ID=VALUE          set a parameter to a normalised value (0 to 1)\n"
           "  --set-text ID=TEXT      set a parameter from a text, such as \"D=50 m\"\n"
           "  --in FILE.wav           render this file\n"
           "  --test-signal           render the built-in two-second test signal\n"
           "  --out FILE.wav          where the rendered audio goes (24-bit WAV)\n"
           "  --block N               block size in samples (default 512)\n"
           "  --prepared-block N      prepare the plug-in for blocks of at most N samples (default: the\n"
           "                          block size); a larger --block sends longer blocks than prepared\n"
           "  --rate HZ               sample rate of the test signal (default 48000)\n"
           "  --load-state FILE       restore the plug-in's state from a file first\n"
           "  --save-state FILE       save the plug-in's state at the end\n"
           "  --editor                open the plug-in's editor in a window until it is closed\n"
           "  --instances N           load N instances (1 to 4); --editor opens each one's editor, and\n"
           "                          closing one window ends that editor while the others run on\n"
           "  --editor-screenshot FILE.png\n"
           "                          open the editor and save what its window shows as PNG\n"
           "  --play                  while the editor is open, play the source (--in or --test-signal)\n"
           "                          through the plug-in in real time, over and over (nothing is heard)\n"
           "  --control               with --editor: print \"editor WINDOW\" once it shows and take\n"
           "                          commands on standard input: \"value ID\" prints \"value ID\n"
           "                          NORMALISED TEXT\", \"close\" (or the end of the input) closes it\n"
           "A parameter ID is the plug-in's own (such as D), the host's number or the name.\n";
}

int HostCommandLine::run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    // Help is looked for in every argument before parsing, so it wins even where it would be
    // another option's value, as in "--in --help".
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        out << getUsage();
        return 0;
    }

    Options options;

    if (const auto problem = parse (arguments, options); problem.isNotEmpty())
    {
        err << "brevolta-host: " << problem << "\n" << getUsage();
        return 2;
    }

    // The audio to render decides the rate and the channel count.
    juce::AudioBuffer<float> audio;
    // With neither --in nor --test-signal the buffer stays empty and the plug-ins still load at
    // this rate.
    double sampleRateHz = options.testSignalRateHz;

    if (options.inputFile.has_value())
    {
        if (!WavFile::read (*options.inputFile, audio, sampleRateHz))
            return fail (err, "cannot read " + options.inputFile->getFullPathName() + " as WAV");
    }
    else if (options.useTestSignal)
    {
        audio = TestSignal::create (sampleRateHz);
    }

    // Resolved once so that loading and rendering announce the same maximum. "--block 1024" alone
    // prepares for 1024, while "--block 1024 --prepared-block 256" prepares for 256 and still
    // sends 1024-sample blocks.
    const auto preparedBlockSize =
        options.preparedBlockSize > 0 ? options.preparedBlockSize : options.blockSizeSamples;
    std::vector<std::unique_ptr<HostedPlugin>> plugins;

    // Every instance is loaded from the same module at the same rate and block size before any
    // state or parameter is applied; a failure on any one stops the run.
    for (int i = 0; i < options.numInstances; ++i)
    {
        juce::String error;
        plugins.push_back (HostedPlugin::load (options.module, sampleRateHz, preparedBlockSize, error));

        if (plugins.back() == nullptr)
            return fail (err, error);
    }

    // Everything below acts on the first instance alone.
    auto& plugin = plugins.front();

    // State is restored before the parameters are set, so --set values override what the state
    // file holds.
    if (options.stateToLoad.has_value() && !plugin->loadState (*options.stateToLoad))
        return fail (err, "cannot read the state file " + options.stateToLoad->getFullPathName());

    for (const auto& [key, value] : options.normalisedValues)
        if (!plugin->setParameter (key, value))
            return fail (err, "no parameter " + key);

    for (const auto& [key, text] : options.textValues)
        if (!plugin->setParameterFromText (key, text))
            return fail (err, "no parameter " + key);

    if (options.printInfo)
        printInfo (*plugin, out);

    // Skipped when there is no audio, so --info or --editor alone never change the layout.
    if (audio.getNumChannels() > 0)
    {
        // The same set is asked for on input and output, so a stereo file needs a plug-in with
        // stereo in and stereo out. The size check rejects a count whose canonical set holds a
        // different number of channels.
        const auto channels = juce::AudioChannelSet::canonicalChannelSet (audio.getNumChannels());

        if (channels.size() != audio.getNumChannels() || !plugin->setMainLayout (channels, channels))
            return fail (err, "the plug-in does not take " + juce::String (audio.getNumChannels()) +
                                  " channels in and out");
    }

    if (options.outputFile.has_value())
    {

        // render prepares for preparedBlockSize but sends blockSizeSamples per call, and it
        // overwrites audio with the result; that result is what gets written and, with --play,
        // played.
        if (!plugin->render (audio, sampleRateHz, options.blockSizeSamples, preparedBlockSize))
            return fail (err, "rendering failed");

        if (!WavFile::write (*options.outputFile, audio, sampleRateHz))
            return fail (err, "cannot write " + options.outputFile->getFullPathName());

        // The duration has two decimals: 96000 samples at 48000 Hz prints "2.00 s".
        out << "Rendered " << juce::String (audio.getNumSamples() / sampleRateHz, 2) << " s of "
            << audio.getNumChannels() << "-channel audio at " << sampleRateHz << " Hz in blocks of "
            << options.blockSizeSamples << " samples";

        if (preparedBlockSize != options.blockSizeSamples)
            out << " (prepared for " << preparedBlockSize << ")";

        out << " to " << options.outputFile->getFullPathName() << "\n";
    }

    // Runs after rendering, so a render error ends the run before any window opens.
    if (options.showEditor || options.editorScreenshot.has_value())
    {
        if (const auto problem = showEditor (plugins, options, audio, sampleRateHz, out); problem.isNotEmpty())
            return fail (err, problem);
    }

    // Saved only after every editor window has closed, so changes made in an editor end up in the
    // file.
    if (options.stateToSave.has_value())
    {
        if (!plugin->saveState (*options.stateToSave))
            return fail (err, "cannot write the state file " + options.stateToSave->getFullPathName());

        out << "Saved the plug-in's state to " << options.stateToSave->getFullPathName() << "\n";
    }

    return 0;
}

} // namespace brevolta
