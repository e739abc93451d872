/*
 * Tests how the processor saves and restores its state chunk through getStateInformation and
 * setStateInformation. The tests cover the exact bytes written in both units, values carried into
 * another instance, and what malformed, foreign, random and hostile chunks do to the parameters
 * and to host notices. The StateTest fixture builds a processor over a temporary settings folder
 * with a ChangeCounter listening. With it, each test can tell apart a restore that is ignored (no
 * change and no notice), one that only refreshes the host, and one that applies values.
 * chunkFromText builds a chunk as a four-byte magic, the text length, the text and a closing zero
 * byte, 9 bytes more than the text. Texts with a DTD or deep nesting run in death-test children on
 * a small-stack thread.
 */
#include "ProcessorTestSupport.h"
#include "SmallStackThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

using namespace brevolta;

namespace
{
/** Counts the processor-changed notices a host would receive. */
class ChangeCounter final : public juce::AudioProcessorListener
{
public:
    // Tests set this back to 0 before the step they measure.
    int changes = 0;

    // Single-parameter changes are not counted; only whole-processor change notices are.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
};

juce::MemoryBlock chunkFromText (const std::string& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356); // "VC2!"
    // writeInt stores the length lowest byte first at offsets 4 to 7, which the byte patches in
    // the malformed-state test rely on.
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    // This zero byte and the 8 header bytes make every chunk 9 bytes longer than its text.
    out.writeByte (0);
    return chunk;
}

std::string stateText (const std::string& attributes, const std::string& tag = "Root")
{
    // One self-closing element behind the same declaration the processor writes, separated by a
    // single space as in a saved state.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>";
}

class StateTest : public ::testing::Test
{
protected:
    TemporaryFolder settings;
    FakeHostEnvironment environment;
    // Members are built in declaration order, so settings and environment exist before the
    // processor that takes them, and parameters refers to a processor already built.
    QvBrevoltaAudioProcessor processor{environment, settings.get()};
    ParameterSet& parameters{processor.getParameterSet()};
    ChangeCounter host;

    // The counter listens only between SetUp and TearDown, and is removed before the processor it
    // listens to goes away.
    void SetUp() override { processor.addListener (&host); }
    void TearDown() override { processor.removeListener (&host); }

    void restore (const juce::MemoryBlock& chunk)
    {
        processor.setStateInformation (chunk.getData(), (int)chunk.getSize());
    }

    /** Moves every parameter away from its default, so that a restore that
        should leave them alone can be told from one that resets them. */
    void setNonDefaultValues()
    {
        // These are normalised values between 0 and 1, not values in the parameters' own units.
        parameters.distance().getParameter().setValueNotifyingHost (0.25f);
        parameters.distanceAttenuation().getParameter().setValueNotifyingHost (0.75f);
        parameters.gain().getParameter().setValueNotifyingHost (0.125f);
        // Clears whatever notices these settings caused, so only the restore under test is
        // counted.
        host.changes = 0;
    }

    struct Values
    {
        double distance, attenuation, gain;
    };

    /** Restores a state from a thread with a host's small stack, after moving
        every value away; describes what went wrong, if anything. Applied means
        distance 5 and gain 2 came in, otherwise the state must be ignored. */
    std::string restoreOnAHostThread (const std::string& text, bool applied);

    Values values() const
    {
        // Reads the models' stored values, not the host-facing normalised ones, so a restore is
        // checked in the parameters' own units.
        return {parameters.distance().getModel().value.load(),
                parameters.distanceAttenuation().getModel().value.load(),
                parameters.gain().getModel().value.load()};
    }
};

/** Ends a death test's child process: 0 when nothing went wrong, otherwise 1
    with the problems where the parent shows them. */
[[noreturn]] void exitWithProblems (const std::string& problems)
{
    std::cerr << problems << std::flush;
    // Exit code 0 is what EXPECT_EXIT waits for; any text at all turns the result into a failure.
    std::_Exit (problems.empty() ? 0 : 1);
}

std::string toString (const juce::MemoryBlock& block)
{
    // Keeps every byte, zeros included, so header and trailer can be compared directly.
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace

TEST_F (StateTest, TheStateIsTheExactChunkInBothUnits)
{
    // A new instance holds its defaults after one trip through their
    // single-precision normalised form; with the models set to the defaults
    // themselves the chunk is 149 bytes.
    struct Case
    {
        const char* what;
        bool atLiteralDefaults;
        const char* distance;
        const char* gain;
        size_t size;
    };

    // A new instance reads its defaults back through single precision, so distance gives
    // 27.4320011138916 instead of 27.43199920654297 and gain gives 1.000000238418579 instead of
    // 1.0; the longer digits make the chunk 162 bytes rather than 149, and each is the text plus
    // 9.
    const Case cases[] = {
        {"a new instance", false, "27.4320011138916", "1.000000238418579", 162},
        {"models at their defaults", true, "27.43199920654297", "1.0", 149},
    };

    for (const auto& c : cases)
    {
        // setValueClamped with the float defaults puts the models at the defaults themselves,
        // without the normalised round trip; this holds for the rest of the loop.
        if (c.atLiteralDefaults)
            for (auto& entry : parameters)
                entry.getModel().setValueClamped ((float)entry.getModel().defaultValue);

        for (const auto metric : {0, 1})
        {
            SCOPED_TRACE (std::string (c.what) + (metric != 0 ? ", metric" : ", imperial"));
            processor.setUnits (metric, false);

            juce::MemoryBlock chunk;
            // Bytes already in the block must be replaced, not added to; the size check catches
            // any that remain.
            chunk.append ("leftover bytes that must go", 27);
            processor.getStateInformation (chunk);

            // usUnits is 0 for metric and 1 for imperial.
            const auto text = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" "
                                           "id=\"Brv001\" distance=\"") +
                              c.distance + "\" usUnits=\"" + (metric != 0 ? "0" : "1") +
                              "\" distanceAtt=\"1.5\" gain=\"" + c.gain + "\"/>";
            // Every text here is shorter than 256 bytes, so the length header is that one byte
            // followed by three zero bytes.
            const auto length = (unsigned char)text.size();
            const auto header = std::string ("VC2!") + std::string (1, (char)length) + std::string (3, '\0');

            EXPECT_EQ (chunk.getSize(), c.size);
            EXPECT_EQ (chunk.getSize(), text.size() + 9);
            EXPECT_EQ (toString (chunk), header + text + std::string (1, '\0'));
        }
    }
}

TEST_F (StateTest, SavedValuesComeBackInAnotherInstanceAndUnitsStayAsTheyAre)
{
    struct Case
    {
        float distance, attenuation, gain;
    };

    const Case cases[] = {
        {0.0f, 0.0f, 0.0f}, {0.3f, 0.6f, 0.9f}, {1.0f, 1.0f, 1.0f}, {0.001f, 0.5f, 0.5623348f}};

    // The other instance is metric and this one imperial, and the other must stay metric after
    // every restore, since units are never taken from the state.
    TemporaryFolder otherSettings;
    QvBrevoltaAudioProcessor other{environment, otherSettings.get()};
    other.setUnits (1, false);
    processor.setUnits (0, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        parameters.distance().getParameter().setValueNotifyingHost (c.distance);
        parameters.distanceAttenuation().getParameter().setValueNotifyingHost (c.attenuation);
        parameters.gain().getParameter().setValueNotifyingHost (c.gain);

        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        other.setStateInformation (chunk.getData(), (int)chunk.getSize());

        // The state holds single-precision values: they agree to that precision.
        const auto& restored = other.getParameterSet();
        EXPECT_FLOAT_EQ ((float)restored.distance().getModel().value.load(),
                         (float)parameters.distance().getModel().value.load());
        EXPECT_FLOAT_EQ ((float)restored.distanceAttenuation().getModel().value.load(),
                         (float)parameters.distanceAttenuation().getModel().value.load());
        // Gain is compared with an absolute tolerance of 1e-6 times its size, never below 1e-6; a
        // gain of 10 may differ by 1e-5.
        EXPECT_NEAR (restored.gain().getModel().value.load(), parameters.gain().getModel().value.load(),
                     1e-6 * std::max (1.0, parameters.gain().getModel().value.load()));
        EXPECT_TRUE (other.usesMetricUnits());
    }
}

TEST_F (StateTest, MalformedOrForeignStatesChangeOnlyWhatTheyShould)
{
    enum class Outcome
    {
        ignored,       // nothing changes, no host refresh
        refreshedOnly, // no parameter changes, but the host display refreshes
        applied        // the expected values below, and a refresh
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        Outcome outcome;
        double distance = 0, attenuation = 0, gain = 0; // for applied; NAN = unchanged
    };

    const auto full = std::string (
        "version=\"2\" id=\"Brv001\" distance=\"5.0\" usUnits=\"1\" distanceAtt=\"3.0\" gain=\"2.0\"");
    const auto valid = chunkFromText (stateText (full));
    // NAN in a case's expected value means that parameter must be exactly as it was before the
    // restore.
    const double unchanged = NAN;

    // Overwrites single bytes of a copy of the valid chunk: offset 3 is the last magic byte, and
    // offsets 4 to 7 are the text length, lowest byte first.
    auto withBytes = [&valid] (std::initializer_list<std::pair<int, unsigned char>> changes)
    {
        auto chunk = valid;
        for (auto [offset, byte] : changes)
            static_cast<unsigned char*> (chunk.getData())[offset] = byte;
        return chunk;
    };

    // Keeps only the first size bytes; 8 leaves the header with no text, and 60 ends inside the
    // XML.
    auto truncated = [&valid] (size_t size) { return juce::MemoryBlock (valid.getData(), size); };

    // Valid XML whose text is larger than any real state.
    const auto huge = chunkFromText (stateText (full + " padding=\"" + std::string (70000, 'x') + "\""));

    // A length field beyond the data still applies the text that is there, while a zero length or
    // one with its top bit set is ignored. Another tag name applies, but an id in another case, no
    // id, version 0, no version or the most negative version only refreshes the host. Version 1
    // skips the attenuation. Values clamp to the range: distance 1000 gives 152.4000000006,
    // attenuation 99 gives 18 and gain 1e6 gives 10. Negative values give 0, and non-finite ones
    // are skipped.
    const std::vector<Case> cases = {
        {"the full state", valid, Outcome::applied, 5.0, 3.0, 2.0},
        {"eight bytes", truncated (8), Outcome::ignored},
        {"empty", juce::MemoryBlock(), Outcome::ignored},
        {"wrong magic", withBytes ({{3, '?'}}), Outcome::ignored},
        {"text length zero", withBytes ({{4, 0}, {5, 0}, {6, 0}, {7, 0}}), Outcome::ignored},
        {"text length with its top bit set", withBytes ({{7, 0x80}}), Outcome::ignored},
        {"text length beyond the data", withBytes ({{6, 0x7f}}), Outcome::applied, 5.0, 3.0, 2.0},
        {"cut inside the XML", truncated (60), Outcome::ignored},
        {"cut right after a complete attribute",
         chunkFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" id=\"Brv001\" "
                        "distance=\"5.0\" usUnits=\"1\" distanceAtt=\"3.0\""),
         Outcome::ignored},
        {"cut after an attribute name and its equals sign",
         chunkFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" id=\"Brv001\" "
                        "distance=\"5.0\" usUnits=\"1\" distanceAtt="),
         Outcome::ignored},
        {"not XML", chunkFromText ("distance=5"), Outcome::ignored},
        {"a value holding a broken UTF-8 sequence",
         chunkFromText (stateText ("version=\"2\" id=\"Brv001\" distance=\"5.0\xf4\" gain=\"2.0\"")),
         Outcome::ignored},
        {"a value cut by the first byte of a UTF-8 sequence",
         chunkFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Root version=\"2\" id=\"Brv001\" "
                        "distance=\"5\xf4>"),
         Outcome::ignored},
        {"text beyond 64 KiB", huge, Outcome::ignored},
        {"another tag", chunkFromText (stateText (full, "Preset")), Outcome::applied, 5.0, 3.0, 2.0},
        {"id in another case", chunkFromText (stateText ("version=\"2\" id=\"brv001\" distance=\"5.0\"")),
         Outcome::refreshedOnly},
        {"no id", chunkFromText (stateText ("version=\"2\" distance=\"5.0\"")), Outcome::refreshedOnly},
        {"version 0", chunkFromText (stateText ("version=\"0\" id=\"Brv001\" distance=\"5.0\"")),
         Outcome::refreshedOnly},
        {"no version", chunkFromText (stateText ("id=\"Brv001\" distance=\"5.0\"")), Outcome::refreshedOnly},
        {"version 1 ignores the attenuation",
         chunkFromText (
             stateText ("version=\"1\" id=\"Brv001\" distance=\"5.0\" distanceAtt=\"3.0\" gain=\"2.0\"")),
         Outcome::applied, 5.0, unchanged, 2.0},
        {"missing values stay", chunkFromText (stateText ("version=\"2\" id=\"Brv001\" gain=\"2.0\"")),
         Outcome::applied, unchanged, unchanged, 2.0},
        {"text that is no number reads as 0",
         chunkFromText (
             stateText ("version=\"2\" id=\"Brv001\" distance=\"far\" distanceAtt=\"\" gain=\"x\"")),
         Outcome::applied, 0.0, 0.0, 0.0},
        {"values that are no finite number are skipped",
         chunkFromText (
             stateText ("version=\"2\" id=\"Brv001\" distance=\"nan\" distanceAtt=\"inf\" gain=\"-inf\"")),
         Outcome::applied, unchanged, unchanged, unchanged},
        {"exponents too long to add up",
         chunkFromText (stateText ("version=\"2\" id=\"Brv001\" distance=\"5e12345678901\" "
                                   "distanceAtt=\"3.0E-0000098765432109\" gain=\"-2e+99999999999\"")),
         Outcome::applied, unchanged, 0.0, unchanged},
        {"the most negative version",
         chunkFromText (stateText ("version=\"-2147483648\" id=\"Brv001\" distance=\"5.0\"")),
         Outcome::refreshedOnly},
        {"negative values count as 0",
         chunkFromText (
             stateText ("version=\"2\" id=\"Brv001\" distance=\"-5\" distanceAtt=\"-1e300\" gain=\"-0.5\"")),
         Outcome::applied, 0.0, 0.0, 0.0},
        {"values above the range give the maximum",
         chunkFromText (
             stateText ("version=\"2\" id=\"Brv001\" distance=\"1000\" distanceAtt=\"99\" gain=\"1e6\"")),
         Outcome::applied, 152.4000000006, 18.0, 10.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setNonDefaultValues();
        const auto before = values();

        restore (c.chunk);

        const auto after = values();
        // A NaN expectation requires the value to be unchanged; otherwise the value must lie
        // within 1e-5 relative, and never less than 1e-5 absolute, of the expected one.
        const auto expect = [] (double expected, double was, double actual)
        {
            if (std::isnan (expected))
                EXPECT_EQ (actual, was);
            else
                EXPECT_NEAR (actual, expected, 1e-5 * std::max (1.0, expected));
        };

        switch (c.outcome)
        {
        case Outcome::ignored:
        case Outcome::refreshedOnly:
            EXPECT_EQ (after.distance, before.distance);
            EXPECT_EQ (after.attenuation, before.attenuation);
            EXPECT_EQ (after.gain, before.gain);
            // An ignored state tells the host nothing, while one that is read but changes no value
            // still tells it once.
            EXPECT_EQ (host.changes, c.outcome == Outcome::ignored ? 0 : 1);
            break;

        case Outcome::applied:
            expect (c.distance, before.distance, after.distance);
            expect (c.attenuation, before.attenuation, after.attenuation);
            expect (c.gain, before.gain, after.gain);
            EXPECT_EQ (host.changes, 1);
            break;
        }
    }
}

TEST_F (StateTest, RestoringNeverChangesTheUnits)
{
    processor.setUnits (0, false);
    // usUnits 0 is what a metric instance writes, yet this imperial instance stays imperial; the
    // second half checks the reverse.
    restore (chunkFromText (stateText ("version=\"2\" id=\"Brv001\" usUnits=\"0\"")));
    EXPECT_FALSE (processor.usesMetricUnits());

    processor.setUnits (1, false);
    restore (chunkFromText (stateText ("version=\"2\" id=\"Brv001\" usUnits=\"1\"")));
    EXPECT_TRUE (processor.usesMetricUnits());
}

TEST_F (StateTest, RandomAndGarbageStatesLeaveEveryValueUsable)
{
    // A fixed seed makes every run produce the same rounds, so a failing round number can be
    // reproduced.
    std::mt19937 random (20240611);
    // Non-finite, overflowing, subnormal, negative, out-of-range and malformed texts, with a few
    // plain ones among them.
    const char* const numbers[] = {"nan", "-nan",  "inf",    "-inf", "1e309", "-1e309", "1e39",
                                   "-0",  "0",     "1e-320", "",     "abc",   "5",      "27.4",
                                   "-5",  "152.5", "1e6",    "0x10", " 3",    "3e"};
    const char* const names[] = {"distance", "distanceAtt", "gain", "version", "id", "usUnits"};

    auto randomNumber = [&] { return std::string (numbers[random() % std::size (numbers)]); };

    for (auto round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock chunk;

        // The round number picks the kind of chunk in turn: random bytes, well-formed XML with
        // random values, or a damaged real state.
        switch (round % 3)
        {
        case 0: // random bytes, sometimes behind the right magic
        {
            std::vector<unsigned char> bytes (random() % 300);
            for (auto& b : bytes)
                b = (unsigned char)random();
            // Half the random blocks of at least four bytes get the right magic, so reading gets
            // past the first check.
            if (bytes.size() >= 4 && random() % 2 == 0)
                std::copy_n ("VC2!", 4, bytes.begin());
            chunk = juce::MemoryBlock (bytes.data(), bytes.size());
            break;
        }

        case 1: // well-formed XML with random attribute values
        {
            std::string attributes = "version=\"" + std::to_string ((int)(random() % 4)) + "\" id=\"Brv001\"";
            for (auto i = random() % 6; i > 0; --i)
                attributes +=
                    std::string (" ") + names[random() % std::size (names)] + "=\"" + randomNumber() + "\"";
            chunk = chunkFromText (stateText (attributes));
            break;
        }

        default: // a real state with a few bytes changed, or cut short
        {
            // Starts from whatever the last restore left, so damage builds on earlier rounds'
            // values.
            processor.getStateInformation (chunk);
            auto* bytes = static_cast<unsigned char*> (chunk.getData());
            for (auto i = random() % 4; i > 0; --i)
                bytes[random() % chunk.getSize()] = (unsigned char)random();
            // A size taken modulo the current size always cuts at least one byte and may leave
            // none.
            if (random() % 3 == 0)
                chunk.setSize (random() % chunk.getSize());
            break;
        }
        }

        restore (chunk);

        // After any restore each model value must be finite and within its own minimum and
        // maximum.
        for (const auto& entry : parameters)
        {
            const auto& model = entry.getModel();
            const auto value = model.value.load();
            ASSERT_TRUE (std::isfinite (value)) << "round " << round;
            ASSERT_GE (value, model.minimum) << "round " << round;
            ASSERT_LE (value, model.maximum) << "round " << round;
        }

        for (const auto& entry : parameters)
            ASSERT_TRUE (std::isfinite (entry.getNormalised())) << "round " << round;

        // The host-facing values must stay within 0 to 1 as well, however the chunk was damaged.
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << "round " << round;
        }
    }

    // After all rounds, processing with the last restored values must still give finite output.
    processor.prepareToPlay (48000.0, 256);
    auto buffer = makeBuffer (2, 1024, [] (int i) { return std::sin (0.01 * i); });
    processInBlocks (processor, buffer, 256);
    EXPECT_TRUE (allFinite (buffer));
}

std::string StateTest::restoreOnAHostThread (const std::string& text, bool applied)
{
    setNonDefaultValues();
    const auto before = values();
    const auto chunk = chunkFromText (text);

    // The restore runs on the small-stack thread, so a parse that recurses too deeply overflows
    // there as it would in a host.
    if (!runOnThreadWithStack (hostThreadStackBytes, [&] { restore (chunk); }))
        return "no thread with a small stack";

    const auto after = values();
    std::ostringstream problems;

    if (applied)
    {
        // An applied state needs only distance and gain within 1e-5 of 5 and 2 and exactly one
        // notice; attenuation is not checked.
        if (std::abs (after.distance - 5.0) > 1e-5 || std::abs (after.gain - 2.0) > 1e-5 || host.changes != 1)
            problems << "not applied: distance " << after.distance << ", gain " << after.gain;
    }
    else if (after.distance != before.distance || after.attenuation != before.attenuation ||
             after.gain != before.gain || host.changes != 0)
    {
        // Any change of value or any notice at all means the state was not ignored.
        problems << "not ignored: distance " << after.distance << ", attenuation " << after.attenuation
                 << ", gain " << after.gain << ", host told " << host.changes << " times";
    }

    return problems.str();
}

TEST_F (StateTest, StatesWithADtdOrDeepNestingAreIgnoredOnAHostsSmallStack)
{
    // A restore that overflows the stack ends the process: each case runs in
    // a child process of its own, on a thread with a host's small stack, and
    // reports through its exit code.
    testing::FLAGS_gtest_death_test_style = "threadsafe";

    // An entity whose text uses itself, so expanding it never ends.
    const auto entityLoop = std::string ("<!DOCTYPE Root [<!ENTITY loop \"1&loop;\">]>");
    const auto opening = std::string ("<Root version=\"2\" id=\"Brv001\" distance=\"5.0\" gain=\"2.0\">");

    // Opening tags only, never closed: 21 000 of them take 63 000 bytes, which still fits within
    // 64 KiB.
    auto opened = [] (int levels)
    {
        std::string text;

        for (auto i = 0; i < levels; ++i)
            text += "<a>";

        return text;
    };

    auto nested = [] (int levels)
    {
        std::string text;

        for (auto i = 0; i < levels; ++i)
            text += "<a>";

        for (auto i = 0; i < levels; ++i)
            text += "</a>";

        return text;
    };

    struct Case
    {
        const char* what;
        std::string text;
        bool applied; // otherwise ignored: nothing changes and the host is not told
    };

    // The last two cases show the limit: seven levels inside Root apply, and eight are ignored. A
    // DOCTYPE makes a state ignored even when it declares nothing or only names a plain value.
    const Case cases[] = {
        {"a self-referring entity in a value",
         entityLoop +
             "<Root version=\"2\" id=\"Brv001\" distance=\"&loop;\" usUnits=\"0\" distanceAtt=\"3\" gain=\"2\"/>",
         false},
        {"a self-referring entity in the element's text", entityLoop + opening + "&loop;</Root>", false},
        {"an entity that only names a value",
         "<!DOCTYPE Root [<!ENTITY d \"5.0\">]><Root version=\"2\" id=\"Brv001\" distance=\"&d;\"/>", false},
        {"an external entity",
         "<!DOCTYPE Root [<!ENTITY d SYSTEM \"/dev/zero\">]><Root version=\"2\" id=\"Brv001\" distance=\"&d;\"/>",
         false},
        {"a DTD behind a comment that does not close where it seems to",
         "<!--> <a x=\" --> <!DOCTYPE Root [<!ENTITY loop '1&loop;'>]><Root version=\"2\" id=\"Brv001\" "
         "distance=\"&loop;\"/>",
         false},
        {"a DTD that declares nothing",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!DOCTYPE Root> <Root version=\"2\" id=\"Brv001\" "
         "distance=\"5.0\"/>",
         false},
        {"21 000 levels opened within 64 KiB", opening + opened (21000), false},
        {"9 000 levels opened and closed", opening + nested (9000) + "</Root>", false},
        {"one level more than a state may hold", opening + nested (8) + "</Root>", false},
        {"as deep as a state may be", opening + nested (7) + "</Root>", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // restoreOnAHostThread returns an empty string when all went as expected, which makes the
        // child exit with 0.
        EXPECT_EXIT (exitWithProblems (restoreOnAHostThread (c.text, c.applied)), testing::ExitedWithCode (0),
                     "");
    }
}
