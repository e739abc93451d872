#include "SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

juce::String propertiesFileWith (const juce::String& values)
{
    return juce::String (xmlHeader) + "<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
}

juce::String valueLine (const juce::String& name, const juce::String& value)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + value + "\"/>\r\n";
}

class SettingsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("brevolta_settings", {}, false);
        ASSERT_TRUE (root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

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
    EXPECT_FALSE (settings.getFile().getFullPathName().containsChar ('\\'));

    // By default: the user's application-data folder, which the test run has
    // moved into a temporary home.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (SettingsFile().getFile().isAChildOf (home));
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Quorvane/Brevolta/Brevolta.settings"),
               SettingsFile().getFile());

    EXPECT_TRUE (settings.getOptions().ignoreCaseOfKeyNames);
    EXPECT_EQ (juce::PropertiesFile::storeAsXML, settings.getOptions().storageFormat);
    EXPECT_FALSE (settings.getOptions().commonToAllUsers);
}

TEST_F (SettingsFileTest, FirstSaveWritesImperialUnitsInExactlyThisForm)
{
    const SettingsFile settings (root);
    EXPECT_FALSE (settings.readIsMetric()); // no file: imperial
    ASSERT_TRUE (settings.writeUnits (false));

    EXPECT_EQ (propertiesFileWith (valueLine ("units", "imperial")), settings.getFile().loadFileAsString());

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

    write (settings.getFile(), "not a settings file");
    EXPECT_FALSE (settings.readIsMetric());

    EXPECT_EQ (juce::String ("metric"), SettingsFile::unitsText (true));
    EXPECT_EQ (juce::String ("imperial"), SettingsFile::unitsText (false));
    EXPECT_FALSE (SettingsFile::isMetricUnitsText ("imperial"));
    EXPECT_TRUE (SettingsFile::isMetricUnitsText ("imperial "));
}

TEST_F (SettingsFileTest, SavingKeepsEveryOtherKey)
{
    const SettingsFile settings (root);
    write (settings.getFile(),
           propertiesFileWith (valueLine ("lastPreset", "Fog") + valueLine ("UNITS", "imperial") +
                               valueLine ("windowX", "120")));

    ASSERT_TRUE (settings.writeUnits (true));
    EXPECT_TRUE (settings.readIsMetric());

    const auto saved = settings.getFile().loadFileAsString();
    EXPECT_TRUE (saved.contains (valueLine ("lastPreset", "Fog"))) << saved;
    EXPECT_TRUE (saved.contains (valueLine ("windowX", "120"))) << saved;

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

    const Case cases[] = {
        {"old file, nothing current", true, false, false, true},
        {"old file, a choice made since", true, false, true, false},
        {"a folder at the old path", false, true, false, false},
        {"nothing at all", false, false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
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
