/*
 * Tests SettingsFile, which keeps the units choice in a properties file under an application-data
 * folder. The tests cover where the file lives, the exact text a save writes, which stored values
 * count as metric, that a save keeps the other keys, and when a file at the older path is moved
 * into place. Each fixture gets a fresh temporary root that takes the place of the
 * application-data folder and is passed to the SettingsFile constructor; a default-constructed
 * SettingsFile uses the real folder. The longest test builds odd or hostile files at the settings
 * path and runs each read and save in a death-test child on a small-stack thread. It then compares
 * what the path holds afterwards with the expected text, or with what was there before.
 */
#include "SettingsFile.h"
#include "SmallStackThread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

using namespace brevolta;

namespace
{
// The declaration and blank line, with CRLF endings, that a saved file must begin with byte for
// byte.
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// Lays value lines out inside PROPERTIES as a saved file does, so a whole file can be compared
// exactly with what a save writes.
juce::String propertiesFileWith (const juce::String& values)
{
    return juce::String (xmlHeader) + "<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
}

// One VALUE line in the saved layout; name and value go in as given, so any escaping must already
// be in them.
juce::String valueLine (const juce::String& name, const juce::String& value)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + value + "\"/>\r\n";
}

class SettingsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so a folder left over from an
        // earlier run cannot change a test's outcome.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("brevolta_settings", {}, false);
        ASSERT_TRUE (root.createDirectory());
    }

    // Removes the root and everything the test made under it.
    void TearDown() override { root.deleteRecursively(); }

    // Static so the case lambdas can call it without capturing the fixture; a failing ASSERT here
    // returns only from this helper, and the test goes on.
    static void write (const juce::File& file, const juce::String& content)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
    }

    juce::File root;
};
} // namespace

TEST_F (SettingsFileTest, LivesUnderTheApplicationDataFolderBuiltFromComponents)
{
    const SettingsFile settings (root);
    EXPECT_EQ (root.getChildFile ("Quorvane").getChildFile ("Brevolta").getChildFile ("Brevolta.settings"),
               settings.getFile());
    EXPECT_EQ (root.getChildFile ("Brevolta").getChildFile ("Brevolta.settings"), settings.getOldFile());
    // The path is joined from child components, so it must contain no backslash at all.
    EXPECT_FALSE (settings.getFile().getFullPathName().containsChar ('\\'));

    // By default: the user's application-data folder, which the test run has
    // moved into a temporary home.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (SettingsFile().getFile().isAChildOf (home));
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Quorvane/Brevolta/Brevolta.settings"),
               SettingsFile().getFile());

    // Key names match without regard to case, which the UNITS and Units cases below depend on.
    EXPECT_TRUE (settings.getOptions().ignoreCaseOfKeyNames);
    EXPECT_EQ (juce::PropertiesFile::storeAsXML, settings.getOptions().storageFormat);
    EXPECT_FALSE (settings.getOptions().commonToAllUsers);
}

TEST_F (SettingsFileTest, FirstSaveWritesImperialUnitsInExactlyThisForm)
{
    const SettingsFile settings (root);
    EXPECT_FALSE (settings.readIsMetric()); // no file: imperial
    // The first save creates the folders and the file; its whole text must match, CRLF endings
    // included.
    ASSERT_TRUE (settings.writeUnits (false));

    EXPECT_EQ (propertiesFileWith (valueLine ("units", "imperial")), settings.getFile().loadFileAsString());

    // A second save rewrites the one units key in place, so the file still holds a single VALUE
    // line.
    ASSERT_TRUE (settings.writeUnits (true));
    EXPECT_EQ (propertiesFileWith (valueLine ("units", "metric")), settings.getFile().loadFileAsString());
    EXPECT_TRUE (settings.readIsMetric());
}

TEST_F (SettingsFileTest, OnlyExactlyImperialMeansImperialAndKeyNamesIgnoreCase)
{
    struct Case
    {
        const char* fileValues;
        bool metric;
    };

    // Only the exact lower-case value imperial reads as imperial. Any other value that is present
    // reads as metric, even an empty one or imperial in another case, while a missing key reads as
    // imperial.
    const Case cases[] = {
        {"", false}, // no key
        {"  <VALUE name=\"units\" val=\"imperial\"/>\r\n", false},
        {"  <VALUE name=\"UNITS\" val=\"imperial\"/>\r\n", false},
        {"  <VALUE name=\"units\" val=\"metric\"/>\r\n", true},
        {"  <VALUE name=\"Units\" val=\"metric\"/>\r\n", true},
        {"  <VALUE name=\"units\" val=\"Metric\"/>\r\n", true},
        {"  <VALUE name=\"units\" val=\"IMPERIAL\"/>\r\n", true},
        {"  <VALUE name=\"units\" val=\"\"/>\r\n", true},
        {"  <VALUE name=\"units\" val=\"Imperial\"/>\r\n", true},
    };

    const SettingsFile settings (root);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileValues);
        write (settings.getFile(), propertiesFileWith (c.fileValues));
        EXPECT_EQ (c.metric, settings.readIsMetric());
    }

    // A file that is no properties file at all reads as imperial, like a missing key.
    write (settings.getFile(), "not a settings file");
    EXPECT_FALSE (settings.readIsMetric());

    EXPECT_EQ (juce::String ("metric"), SettingsFile::unitsText (true));
    EXPECT_EQ (juce::String ("imperial"), SettingsFile::unitsText (false));
    EXPECT_FALSE (SettingsFile::isMetricUnitsText ("imperial"));
    // One trailing space is enough to make the text metric, since only the exact word imperial is
    // not metric.
    EXPECT_TRUE (SettingsFile::isMetricUnitsText ("imperial "));
}

TEST_F (SettingsFileTest, SavingKeepsEveryOtherKey)
{
    const SettingsFile settings (root);
    // The units are stored under the upper-case name UNITS among two other keys, so the save has
    // to find them regardless of case.
    write (settings.getFile(),
           propertiesFileWith (valueLine ("lastPreset", "Fog") + valueLine ("UNITS", "imperial") +
                               valueLine ("windowX", "120")));

    ASSERT_TRUE (settings.writeUnits (true));
    EXPECT_TRUE (settings.readIsMetric());

    const auto saved = settings.getFile().loadFileAsString();
    EXPECT_TRUE (saved.contains (valueLine ("lastPreset", "Fog"))) << saved;
    EXPECT_TRUE (saved.contains (valueLine ("windowX", "120"))) << saved;

    // Reading back with the same options shows three keys, not four: the save replaced UNITS
    // rather than adding a second units key beside it.
    juce::PropertiesFile file (settings.getFile(), settings.getOptions());
    EXPECT_EQ (3, file.getAllProperties().size());
    EXPECT_EQ (juce::String ("metric"), file.getValue ("units"));
}

TEST_F (SettingsFileTest, MovesAnOldFileOnlyIntoAnEmptyPlace)
{
    const auto oldContent = propertiesFileWith (valueLine ("units", "metric"));
    const auto newContent = propertiesFileWith (valueLine ("units", "imperial"));

    struct Case
    {
        const char* what;
        bool oldIsFile, oldIsFolder, currentExists;
        bool moved;
    };

    // The old file moves only when it is a plain file and the current path is empty; a newer
    // current file or a folder at the old path stops the move.
    const Case cases[] = {
        {"old file, nothing current", true, false, false, true},
        {"old file, a choice made since", true, false, true, false},
        {"a folder at the old path", false, true, false, false},
        {"nothing at all", false, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty root, so what the previous case left cannot change this
        // one.
        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory());
        const SettingsFile settings (root);

        if (c.oldIsFile)
            write (settings.getOldFile(), oldContent);
        if (c.oldIsFolder)
        {
            ASSERT_TRUE (settings.getOldFile().createDirectory());
        }
        if (c.currentExists)
            write (settings.getFile(), newContent);

        EXPECT_EQ (c.moved, settings.moveOldFile());

        if (c.moved)
        {
            EXPECT_FALSE (settings.getOldFile().exists());
            EXPECT_EQ (oldContent, settings.getFile().loadFileAsString());
            EXPECT_TRUE (settings.readIsMetric());
        }
        else
        {
            // When nothing moved, both paths must be exactly as the case set them up, file or
            // folder alike.
            EXPECT_EQ (c.oldIsFile, settings.getOldFile().existsAsFile());
            EXPECT_EQ (c.oldIsFolder, settings.getOldFile().isDirectory());
            EXPECT_EQ (c.currentExists, settings.getFile().existsAsFile());
            if (c.currentExists)
            {
                EXPECT_EQ (newContent, settings.getFile().loadFileAsString());
            }
        }

        // A second attempt never changes anything.
        EXPECT_FALSE (settings.moveOldFile());
    }
}

namespace
{
/** Ends a death test's child process: 0 when nothing went wrong, otherwise 1
    with the problems where the parent shows them. */
[[noreturn]] void exitWithProblems (const std::string& problems)
{
    std::cerr << problems << std::flush;
    // _Exit ends the child at once, without destructors or exit handlers; the flush before it
    // makes sure the problems reach the parent's output.
    std::_Exit (problems.empty() ? 0 : 1);
}

/** What lies at a path, without following a link: its type and, for a file,
    its bytes. */
std::string describe (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status looks at a link itself rather than its target, so a link to an endless device
    // is named, never opened; a missing path gives not_found without an error.
    const auto status = fs::symlink_status (file.getFullPathName().toStdString(), error);

    const auto type = status.type();

    // Only a regular file is read, so describing a FIFO or a device can never block.
    if (type == fs::file_type::regular)
        return "file: " + file.loadFileAsString().toStdString();
    if (type == fs::file_type::symlink)
        return "link to " + fs::read_symlink (file.getFullPathName().toStdString(), error).string();
    if (type == fs::file_type::fifo)
        return "fifo";
    if (type == fs::file_type::directory)
        return "folder";
    if (type == fs::file_type::not_found)
        return "nothing";

    // Also reached when the status could not be read at all.
    return "something else";
}
} // namespace

TEST_F (SettingsFileTest, FilesThatAreNoPlainSmallSettingsFileGiveImperialUnitsAndAreSavedSafely)
{
    // Each case runs in a child process of its own, on a thread with a host's
    // small stack: a read that overflows the stack or never returns ends the
    // child, not the test program.
    testing::FLAGS_gtest_death_test_style = "threadsafe";

    using Make = std::function<void (const juce::File& file)>;

    // Each helper returns a maker, so a case can build its file inside the child process at the
    // path that the child's SettingsFile gives.
    auto withText = [] (const juce::String& text) -> Make
    { return [text] (const juce::File& file) { write (file, text); }; };

    // Bytes as they are, NUL bytes and all.
    auto withBytes = [] (const std::string& bytes) -> Make
    {
        return [bytes] (const juce::File& file)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        };
    };

    // Encodes as UTF-16 little-endian behind its byte-order mark, with two bytes per code point;
    // this holds only for code points below 0x10000, which the ASCII texts given here keep to.
    auto utf16 = [] (const juce::String& text)
    {
        std::string bytes = "\xff\xfe";

        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            bytes += (char)(c & 0xff);
            bytes += (char)(c >> 8);
        }

        return bytes;
    };

    // A FIFO with no writer makes an ordinary open for reading wait, which the watchdog thread
    // below would turn into a failing exit.
    auto makeFifo = [] (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    };

    const auto metricOnly = propertiesFileWith (valueLine ("units", "metric"));
    const auto metricAndMore = propertiesFileWith (valueLine ("units", "metric") + valueLine ("lastPreset", "Fog"));
    // What a save of metric units writes when there is nothing worth keeping: the same single-key
    // file as metricOnly.
    const auto savedFresh = metricOnly;
    const auto entityLoop = juce::String ("<!DOCTYPE PROPERTIES [<!ENTITY loop \"1&loop;\">]>\r\n");

    // A file of exactly the largest size a settings file may have: the
    // padding value makes up the rest.
    constexpr int largestSize = 64 * 1024;
    // Measures a file whose padding value is empty and pads it with x up to exactly size
    // characters, all ASCII, so characters and bytes agree; ofSize (65536) is 65 536 bytes.
    auto ofSize = [&] (int size)
    {
        const auto shell = propertiesFileWith (valueLine ("units", "metric") + valueLine ("padding", ""));
        return propertiesFileWith (valueLine ("units", "metric") +
                                   valueLine ("padding", juce::String::repeatedString ("x", size - shell.length())));
    };

    const auto dtdText = juce::String ("<!ENTITY units \"metric\">");
    // Writes a DTD beside the settings file and a settings file whose DOCTYPE names it by full
    // path, taking the units value from one of its entities; with dtdIsFifo the DTD is a FIFO, so
    // following it would block.
    auto withExternalDtd = [&] (bool dtdIsFifo) -> Make
    {
        return [=] (const juce::File& file)
        {
            const auto dtd = file.getSiblingFile ("units.dtd");

            if (dtdIsFifo)
                makeFifo (dtd);
            else
                write (dtd, dtdText);

            write (file, juce::String (xmlHeader) + "<!DOCTYPE PROPERTIES SYSTEM \"" + dtd.getFullPathName() +
                             "\">\r\n<PROPERTIES>\r\n" + valueLine ("units", "&units;") + "</PROPERTIES>\r\n");
        };
    };

    auto linkTo = [] (const juce::String& target) -> Make
    {
        return [target] (const juce::File& file)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_EQ (::symlink (target.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        };
    };

    // The DTD is escaped inside an attribute value, so it is text rather than markup, and the file
    // must read and save unchanged.
    const auto dtdInAValue = valueLine ("note", "&lt;!DOCTYPE a [&lt;!ENTITY l &quot;1&amp;l;&quot;&gt;]&gt;&lt;a&gt;"
                                                "&amp;l;&lt;/a&gt;");
    const auto xmlInAValue =
        juce::String ("  <VALUE name=\"layout\">\r\n    <a>\r\n      <b x=\"1\"/>\r\n    </a>\r\n  </VALUE>\r\n");
    // The UTF-8 byte-order mark as one character; the case expects a save to leave it out.
    const auto byteOrderMark = juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf"));

    // Nesting hidden from a check that once stood in front of JUCE's
    // recursive parser, and texts that made that parser loop for ever, read
    // past its buffer, or write back XML that JUCE's writer crashed on.
    // About 16 000 levels, as many as a settings file's 64 KiB holds.
    const auto hidden = [] (const juce::String& piece)
    { return juce::String::repeatedString (piece, juce::jmin (16000, 60000 / piece.length())); };
    // Opens PROPERTIES after the header but leaves the rest to the caller, so a case can end its
    // text anywhere, even inside a tag.
    const auto inProperties = [] (const juce::String& content)
    { return juce::String (xmlHeader) + "<PROPERTIES>" + content; };
    const auto unitsMetric = valueLine ("units", "metric");
    const auto xmlAfterText = juce::String ("<a>x<b><c/></b></a>");
    // The layout a save gives a VALUE that holds XML: the XML on its own indented line between the
    // opening and closing tags.
    const auto keptXml = [] (const juce::String& name, const juce::String& xml)
    { return "  <VALUE name=\"" + name + "\">\r\n    " + xml + "\r\n  </VALUE>\r\n"; };
    const auto nul = std::string (1, '\0');

    struct Case
    {
        const char* what;
        Make make;
        bool metric;
        std::optional<juce::String> afterSave; // the file a save of metric units leaves; none: left as it was
    };

    // Three groups follow. Files that read and save as settings have the expected text in
    // afterSave. Damaged files are replaced by a save with the fresh single-key file. Files that
    // cannot be read have no afterSave, and their path must look as before. For example, a value
    // given as element text wins over its val attribute and saves without it. A 60-character key
    // name makes the save wrap val onto a second line. A non-ASCII key comes back as character
    // references. A NUL ends the text, so the key after it is lost.
    const Case cases[] = {
        // Settings files that read as before.
        {"a plain file", withText (metricAndMore), true, metricAndMore},
        {"a file as large as a settings file may be", withText (ofSize (largestSize)), true, ofSize (largestSize)},
        {"a file with a byte-order mark", withText (byteOrderMark + metricAndMore), true, metricAndMore},
        {"a value that holds XML", withText (propertiesFileWith (valueLine ("units", "metric") + xmlInAValue)),
         true, propertiesFileWith (valueLine ("units", "metric") + xmlInAValue)},
        {"a value whose text holds a DTD", withText (propertiesFileWith (valueLine ("units", "metric") + dtdInAValue)),
         true, propertiesFileWith (valueLine ("units", "metric") + dtdInAValue)},
        {"a UTF-16 file", withBytes (utf16 (metricAndMore)), true, metricAndMore},
        {"an instruction inside the file's element",
         withText (inProperties ("<?x?>y" + unitsMetric + "<?x?>y</PROPERTIES>")), true, metricOnly},
        {"an instruction and nothing else", withText (inProperties ("<?x?>y</PROPERTIES>")), false, savedFresh},
        {"a value that is XML with an element after text",
         withText (inProperties ("<VALUE name=\"d\">" + xmlAfterText + "</VALUE></PROPERTIES>")), false,
         propertiesFileWith (keptXml ("d", xmlAfterText) + unitsMetric)},
        {"a value that is XML, kept byte for byte",
         withText (inProperties ("<VALUE name=\"d\"><a  y='&amp;&#x41;'><![CDATA[<]]><!--c--></a ></VALUE>" +
                                 unitsMetric + "</PROPERTIES>")),
         true, propertiesFileWith (keptXml ("d", "<a  y='&amp;&#x41;'><![CDATA[<]]><!--c--></a >") + unitsMetric)},
        {"a value given as text", withText (inProperties ("<VALUE name=\"units\" val=\"imperial\">metric</VALUE>"
                                                          "</PROPERTIES>")),
         true, metricOnly},
        {"a key whose name is long",
         withText (propertiesFileWith (valueLine (juce::String::repeatedString ("k", 60), "v"))), false,
         propertiesFileWith ("  <VALUE name=\"" + juce::String::repeatedString ("k", 60) + "\"\r\n         val=\"v\"/>\r\n" +
                             unitsMetric)},
        {"a key and a value that are no ASCII",
         withText (propertiesFileWith (valueLine (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"), "&#9;&#10;&quot;&lt;&gt;&amp;"))), false,
         propertiesFileWith (valueLine ("&#233;t&#233;", "&#9;&#10;&quot;&lt;&gt;&amp;") + unitsMetric)},
        {"text before the NUL whole, a key after it",
         withBytes (propertiesFileWith (valueLine ("units", "imperial")).toStdString() + nul +
                    valueLine ("lastPreset", "Fog").toStdString()),
         false, metricOnly},

        // Damaged content: the save replaces it, as for any damaged file.
        {"no file", [] (const juce::File&) {}, false, savedFresh},
        {"not a settings file", withText ("not a settings file"), false, savedFresh},
        {"a self-referring entity",
         withText (juce::String (xmlHeader) + entityLoop + "<PROPERTIES>\r\n" + valueLine ("units", "&loop;") +
                   "</PROPERTIES>\r\n"),
         false, savedFresh},
        {"a DTD that names the units in another file", withExternalDtd (false), false, savedFresh},
        {"a DTD that names a FIFO", withExternalDtd (true), false, savedFresh},
        {"a quote inside a tag", withText (inProperties (unitsMetric + "<a \"" + hidden ("<b>"))),
         false, savedFresh},
        {"an apostrophe inside a tag", withText (inProperties (unitsMetric + hidden ("<a'>"))),
         false, savedFresh},
        {"an instruction inside a tag",
         withText (inProperties (unitsMetric + hidden ("<a<?/>?>>"))), false, savedFresh},
        {"a comment inside a tag",
         withText (inProperties (unitsMetric + hidden ("<a <!--/>-->>"))), false,
         savedFresh},
        {"a comment before a tag's name",
         withText (inProperties (unitsMetric + hidden ("<<!--/>-->a>"))), false,
         savedFresh},
        {"an ampersand before a comment",
         withText (inProperties (unitsMetric + "&<!--;" + hidden ("<b>") + "-->")),
         false, savedFresh},
        {"an ampersand before an instruction",
         withText (inProperties (unitsMetric + "&<?;" + hidden ("<b>") + "?>")), false,
         savedFresh},
        {"an ampersand inside a value",
         withText (inProperties ("<VALUE name=\"units\" val=\"&\";\">" + hidden ("<b>"))),
         false, savedFresh},
        {"text ending inside a character reference", withText (inProperties (unitsMetric + "<a>&#x")), false, savedFresh},
        {"a value ending inside a character reference", withText (inProperties ("<VALUE name=\"units\" val=\"&#x")),
         false, savedFresh},
        {"a NUL after a reference, a key after the NUL",
         withBytes (inProperties ("<VALUE name=\"a\" val=\"&#x").toStdString() + nul + "\"/>" +
                    unitsMetric.toStdString() + valueLine ("after", "nul").toStdString() + "</PROPERTIES>"),
         false, savedFresh},
        {"a NUL inside a character reference, the rest made whole",
         withBytes (inProperties ("<VALUE name=\"a\" val=\"&#xe9").toStdString() + nul + ";\"/></PROPERTIES>"), false,
         savedFresh},
        {"nesting 21 000 deep",
         withText (juce::String (xmlHeader) + "<PROPERTIES>" + valueLine ("units", "metric") + "<VALUE name=\"x\">" +
                   juce::String::repeatedString ("<a>", 21000)),
         false, savedFresh},

        // What cannot be read is left alone.
        {"one byte larger than a settings file may be", withText (ofSize (largestSize + 1)), false, std::nullopt},
        {"a FIFO", makeFifo, false, std::nullopt},
        {"a link to an endless device", linkTo ("/dev/zero"), false, std::nullopt},
        {"a folder", [] (const juce::File& file) { ASSERT_TRUE (file.createDirectory()); }, false, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Everything in the block runs in the child; the parent checks only for exit code 0, and
        // the empty pattern matches any output, so a failing child still shows its problems.
        EXPECT_EXIT (
            {
                const SettingsFile settings (root);
                c.make (settings.getFile());
                const auto before = describe (settings.getFile());

                // A read or save that blocks would hold the host for ever.
                std::thread ([] {
                    // Detached so the child can leave through exitWithProblems without joining it;
                    // if reading or saving blocks, this thread ends the child as failed after 20
                    // seconds.
                    std::this_thread::sleep_for (std::chrono::seconds (20));
                    exitWithProblems ("still reading or saving after 20 s");
                }).detach();

                bool metric = false;
                bool saved = false;
                bool metricAfterSave = false;

                if (!runOnThreadWithStack (hostThreadStackBytes, [&] {
                        // Read, save metric, read again, in that order on the small-stack thread,
                        // so the second read checks what the save left.
                        metric = settings.readIsMetric();
                        saved = settings.writeUnits (true);
                        metricAfterSave = settings.readIsMetric();
                    }))
                    exitWithProblems ("no thread with a small stack");

                std::ostringstream problems;

                if (metric != c.metric)
                    problems << "read " << (metric ? "metric" : "imperial") << "; ";

                // A save that reports success must leave a file that reads
                // back as saved, and only a file it could not read is left.
                if (saved != c.afterSave.has_value())
                    problems << (saved ? "saved" : "not saved") << "; ";

                if (saved && !metricAfterSave)
                    problems << "saved metric units but reads imperial; ";

                juce::MemoryBlock savedBytes;

                if (saved && (!settings.getFile().loadFileAsData (savedBytes) ||
                              !juce::CharPointer_UTF8::isValidString (static_cast<const char*> (savedBytes.getData()),
                                                                      (int)savedBytes.getSize())))
                    problems << "saved no valid UTF-8; ";

                const auto after = describe (settings.getFile());
                const auto expected = c.afterSave.has_value() ? "file: " + c.afterSave->toStdString() : before;

                if (after != expected)
                    problems << "after a save: " << after.substr (0, 300) << "; ";

                exitWithProblems (problems.str());
            },
            testing::ExitedWithCode (0), "");
    }
}

TEST_F (SettingsFileTest, OnlyAnOldFileThatCouldBeReadIsMoved)
{
    // A move into place that a later read would refuse leaves the current
    // place unusable: such an old path is never moved, and never opened.
    const auto oldContent = propertiesFileWith (valueLine ("units", "metric"));

    struct Case
    {
        const char* what;
        std::function<void (const juce::File& oldFile)> make;
        bool moved;
    };

    // A link to a plain file is followed and moved, while a FIFO, a link to an endless device and
    // a file over 64 KiB are refused without being opened.
    const Case cases[] = {
        {"a plain file", [&] (const juce::File& f) { write (f, oldContent); }, true},
        {"a link to a plain file",
         [&] (const juce::File& f)
         {
             const auto target = f.getSiblingFile ("elsewhere.settings");
             write (target, oldContent);
             ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0);
         },
         true},
        {"a FIFO",
         [] (const juce::File& f)
         {
             ASSERT_TRUE (f.getParentDirectory().createDirectory());
             ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);
         },
         false},
        {"a link to an endless device",
         [] (const juce::File& f)
         {
             ASSERT_TRUE (f.getParentDirectory().createDirectory());
             ASSERT_EQ (::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()), 0);
         },
         false},
        {"a file larger than any settings file",
         [&] (const juce::File& f)
         {
             // 64 KiB of spaces on top of the content puts the file past the size limit, however
             // long the content is.
             write (f, oldContent + juce::String::repeatedString (" ", 64 * 1024));
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory());
        const SettingsFile settings (root);
        c.make (settings.getOldFile());
        // Taken before the attempt, so a refused move can be shown to leave the old path exactly
        // as it was, link or FIFO included.
        const auto before = describe (settings.getOldFile());

        EXPECT_EQ (c.moved, settings.moveOldFile());

        if (c.moved)
        {
            // After a move the old path is empty, even when it was a link.
            EXPECT_EQ ("nothing", describe (settings.getOldFile()));
            EXPECT_TRUE (settings.readIsMetric());
        }
        else
        {
            EXPECT_EQ (before, describe (settings.getOldFile()));
            // A refused move must not create a current file either.
            EXPECT_EQ ("nothing", describe (settings.getFile()));
        }
    }
}
