// The value label: what it shows for a value in its unit table, how typed
// text is converted, and the editing cycle of juce::Label it stands on,
// driven by real clicks and key presses in a window.

#include "CommaLocale.h"
#include "GuiTestSupport.h"
#include "QvLabel.h"
#include "QvLabelDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace brevolta;

namespace
{
// Chooses which unit table install() gives a label; none leaves it with no units at all, which the
// cases show as a bare number followed by a space and an empty unit.
enum class Table
{
    metric,
    imperial,
    decibel,
    none
};

// The tables the editor installs.
void install (QvLabel& label, Table table)
{
    // Clearing first makes each call replace the table instead of adding to it, since the case
    // loops reinstall on the same label before every case; clearing alone does not change the text
    // already shown.
    label.clearUnits();

    switch (table)
    {
    case Table::metric:
        // The -1 factor marks the base unit, in which value texts are given; a larger unit's
        // factor is how many base units it holds, so 1500 is shown as 1.5 km and "2 km" comes back
        // as 2000. Aliases match regardless of case, as "2KM" and "2 Kilometers" show.
        label.addUnit ("m", -1.0f, {"meters", "meter", "ms", "m"});
        label.addUnit ("km", 1000.0f, {"kilometers", "kilometer", "kms", "km"});
        break;
    case Table::imperial:
        // 5280 ft make a mile, so "1,5 miles" becomes 1.5 × 5280 = 7920.
        label.addUnit ("ft", -1.0f, {"feet", "foot", "ft"});
        label.addUnit ("mi", 5280.0f, {"miles", "mile", "mi"});
        break;
    case Table::decibel:
        // A factor of 0 also makes a base unit; with no aliases given, "-3 dB" and "-3 db" are
        // still read as -3.
        label.addUnit ("dB", 0.0f, {});
        break;
    case Table::none:
        break;
    }
}

// Plays the label's owner: records the value text each time the label reports a finished edit, and
// can answer through reply as an owner would.
class RecordingDelegate final : public QvLabelDelegate
{
public:
    /** The label's value text at each call. */
    std::vector<juce::String> received;

    /** What the owner does when told, if anything. */
    std::function<void (QvLabel&)> reply;

    void labelTextEdited (QvLabel* label) override
    {
        // Read at call time, so it holds the value already converted to the base unit ("2000" for
        // "2" typed while km was shown), not the typed text.
        received.push_back (label->getValueText());

        // Runs after recording, so a reply that sets a new value text cannot change what this call
        // recorded.
        if (reply)
            reply (*label);
    }
};

// Records what juce::Label has done by the time it calls the two hooks.
class ProbeLabel final : public QvLabel
{
public:
    // Snapshot taken inside editorShown before QvLabel's own handling: the editor's text and
    // selection, whether it has the focus, is the label's last child and fills the label's bounds,
    // and its font height.
    struct Opening
    {
        juce::String editorText, selectedText;
        bool editorHasFocus = false, editorIsTopmostChild = false, editorCoversLabel = false;
        float editorFontHeight = 0.0f;
    };

    // Snapshot taken inside editorAboutToBeHidden before QvLabel's handling; editorDetached is
    // true when the label no longer returns the editor as its current one.
    struct Closing
    {
        juce::String editorText, labelText;
        bool editorDetached = false;
    };

    // One entry per hook call, so tests can check that a double click opens the editor once and
    // that setting a value while editing closes it once.
    std::vector<Opening> openings;
    std::vector<Closing> closings;

protected:
    void editorShown (juce::TextEditor* textEditor) override
    {
        // The last child is the one drawn on top, so comparing it with the editor tells whether
        // the editor sits above the unit label.
        openings.push_back ({textEditor->getText(), textEditor->getHighlightedText(),
                             textEditor->hasKeyboardFocus (false),
                             getChildComponent (getNumChildComponents() - 1) == textEditor,
                             textEditor->getBounds() == getLocalBounds(), textEditor->getFont().getHeight()});
        // Calling the base after recording keeps QvLabel's behaviour intact, while the snapshot
        // shows only what juce::Label had done.
        QvLabel::editorShown (textEditor);
    }

    void editorAboutToBeHidden (juce::TextEditor* textEditor) override
    {
        closings.push_back ({textEditor->getText(), getText(), getCurrentTextEditor() == nullptr});
        QvLabel::editorAboutToBeHidden (textEditor);
    }
};

// A focusable neighbour for the label: clicking it or moving the focus to it ends an edit, and
// presses shows whether the click that ended it still arrived.
class Target final : public juce::Component
{
public:
    int presses = 0;

    Target() { setWantsKeyboardFocus (true); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// The window's content: other and label sit side by side at the same height, other first, so a Tab
// from other moves the keyboard focus on to label.
class Stage final : public juce::Component
{
public:
    Target other;
    ProbeLabel label;

    Stage()
    {
        setSize (320, 80);
        // As a keyboard focus container the stage passes the focus among its own children, which
        // the Tab test relies on.
        setFocusContainerType (FocusContainerType::keyboardFocusContainer);
        other.setBounds (10, 30, 60, 15);
        label.setBounds (90, 30, 150, 15);
        addAndMakeVisible (other);
        addAndMakeVisible (label);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202020u)); }
};

// Members are built in declaration order, so stage and its label exist before the window and mouse
// that are given the stage, and are destroyed after them; label is only a reference to
// stage.label.
class QvLabelEditing : public ::testing::Test
{
protected:
    Stage stage;
    ProbeLabel& label = stage.label;
    RecordingDelegate delegate;
    GuiTest::DesktopWindow window{stage};
    GuiTest::Mouse mouse{stage};

    QvLabelEditing()
    {
        install (label, Table::metric);
        // Every test starts from the metric table with the recording delegate set.
        label.setDelegate (&delegate);
    }

    // getBounds is in the parent's coordinates, here the stage's, the same component the mouse
    // helper is built on.
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        return c.getBounds().getCentre().toFloat();
    }

    // One click is enough because the label opens on a single click. It waits up to 2000 ms for
    // the editor to exist and hold the keyboard focus, since the focus may arrive only once
    // messages are handled; a failed ASSERT here ends only this helper, and the caller goes on.
    void clickToEdit()
    {
        mouse.click (centreOf (label));
        ASSERT_TRUE (GuiTest::runMessageLoopUntil (
            [this]
            { return label.isBeingEdited() && label.getCurrentTextEditor()->hasKeyboardFocus (false); },
            2000));
    }

    void press (int keyCode) { GuiTest::pressKey (stage, juce::KeyPress (keyCode)); }

    bool waitUntilClosed()
    {
        // Returns false if the editor is still open after 2000 ms; every caller asserts on it.
        return GuiTest::runMessageLoopUntil ([this] { return !label.isBeingEdited(); }, 2000);
    }

    /** Opens the editor, replaces the number with the text (an empty text
        deletes it) and presses Return. */
    void enter (const juce::String& typed)
    {
        clickToEdit();

        // The number is selected when the editor opens, so one backspace deletes it and typed text
        // replaces it.
        if (typed.isEmpty())
            press (juce::KeyPress::backspaceKey);
        else
            GuiTest::typeText (stage, typed);

        // Return ends the edit, which must produce exactly one report to the delegate.
        press (juce::KeyPress::returnKey);
        ASSERT_TRUE (waitUntilClosed());
    }

    struct TypingCase
    {
        Table table;
        const char* shownValue; // sets the display unit the typing starts from
        const char* typed;
        // The value text the delegate must receive and the label must then hold.
        const char* valueText;
    };

    void runTypingTable()
    {
        // Worked cases: "2,5km" is 2.5 × 1000 = 2500; "2" typed while 1500 shows as 1.5 km is read
        // in km and gives 2000, but while 27.4 m shows it stays 2; "1.2345678 km" gives 1234.5678,
        // kept as "1234.57", and "12345 km" gives "1.2345e+07". Some entries are stored as typed
        // ("2mm", "150ft"), and an empty entry gives an empty value text.
        const TypingCase cases[] = {
            {Table::metric, "27.4", "2km", "2000"},
            {Table::metric, "27.4", "2 km", "2000"},
            {Table::metric, "27.4", "2KM", "2000"},
            {Table::metric, "27.4", "2 KM", "2000"},
            {Table::metric, "27.4", "2 Kilometers", "2000"},
            {Table::metric, "27.4", "2kms", "2000"},
            {Table::metric, "27.4", "2,5km", "2500"},
            {Table::imperial, "90.0", "1,5 miles", "7920"},
            {Table::imperial, "90.0", "150ft", "150ft"},
            {Table::metric, "27.4", "2", "2"},
            {Table::metric, "1500", "2", "2000"}, // a bare number in the displayed km
            {Table::metric, "27.4", "2 mi", "2"},
            {Table::metric, "27.4", "2mm", "2mm"},
            {Table::metric, "27.4", "2  km", "2"},
            {Table::metric, "27.4", " 5", ""},
            {Table::metric, "27.4", "1.2345678 km", "1234.57"},
            {Table::metric, "27.4", "12345 km", "1.2345e+07"},
            {Table::decibel, "1.5", "-3 dB", "-3"},
            {Table::decibel, "1.5", "-3dB", "-3db"},
            {Table::decibel, "1.5", "-3 db", "-3"},
            {Table::metric, "27.4", "", ""},
            {Table::none, "12", "7 km", "7"},
            {Table::none, "12", "7km", "7km"},
        };

        for (const auto& c : cases)
        {
            // Puts the typed text on every failure of this case.
            SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
            install (label, c.table);
            // Sets the unit that is shown, and with it the unit in which a bare typed number is
            // read.
            label.setValueText (c.shownValue);
            // Cleared so the size check counts only this case's edit.
            delegate.received.clear();

            enter (c.typed);

            // Exactly one report per entry; a second would mean the edit was applied twice.
            ASSERT_EQ (delegate.received.size(), 1u);
            EXPECT_EQ (delegate.received[0], c.valueText);
            // The label keeps the same converted text that the delegate received.
            EXPECT_EQ (label.getValueText(), c.valueText);
        }
    }

    struct ShowingCase
    {
        Table table;
        // The value text given; shown is the label's whole text and unit the unit label's text.
        const char* valueText;
        const char* shown;
        const char* unit;
    };

    void runShowingTable()
    {
        // A value is shown in the last unit whose factor it reaches: 1500 ≥ 1000 gives 1500 / 1000
        // = "1.5 km", with one decimal in a larger unit, while a value left in the base unit keeps
        // its text as given ("999.99 m", "-5 m", "abc m").
        const ShowingCase cases[] = {
            {Table::metric, "27.4", "27.4 m", "m"},
            {Table::metric, "1500", "1.5 km", "km"},
            {Table::metric, "999.99", "999.99 m", "m"},
            {Table::metric, "999.9", "999.9 m", "m"},
            {Table::metric, "1000", "1.0 km", "km"},
            {Table::metric, "999.99999", "1.0 km", "km"}, // 1000 in single precision
            {Table::metric, "-5", "-5 m", "m"},
            {Table::metric, "152.4", "152.4 m", "m"},
            {Table::metric, "1.2345e+07", "12345.0 km", "km"},
            {Table::metric, "abc", "abc m", "m"},
            {Table::imperial, "90.0", "90.0 ft", "ft"},
            {Table::imperial, "7920", "1.5 mi", "mi"},
            {Table::decibel, "1.5", "1.5 dB", "dB"},
            {Table::decibel, "-6.0", "-6.0 dB", "dB"},
            {Table::none, "12", "12 ", ""},
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.valueText);
            install (label, c.table);
            label.setValueText (c.valueText);

            // getText is the whole shown text, number and unit, while the unit label holds the
            // unit alone.
            EXPECT_EQ (label.getText(), c.shown);
            EXPECT_EQ (label.getUnitLabel().getText(), c.unit);
            EXPECT_EQ (label.getValueText(), c.valueText);
            // Outside editing the unit label stays hidden, because the unit is already part of the
            // label's own text.
            EXPECT_FALSE (label.getUnitLabel().isVisible());
        }
    }
};
} // namespace

//==============================================================================
TEST_F (QvLabelEditing, ShowsAValueInTheLargestUnitItReaches)
{
    runShowingTable();
}

TEST_F (QvLabelEditing, ShowsTheSameUnderALocaleWithADecimalComma)
{
    // Kept alive for the whole test so the table runs under the comma locale; where none is
    // available the test is skipped rather than passing without checking anything.
    const CommaLocale::Scope comma;

    if (!comma.isActive())
        GTEST_SKIP() << "no locale with a decimal comma is available";

    // The same expected texts as without the locale, so shown values keep a decimal point under
    // it.
    runShowingTable();
}

TEST_F (QvLabelEditing, TypedUnitWordsAreConvertedToTheBaseUnit)
{
    runTypingTable();
}

TEST_F (QvLabelEditing, TypedUnitWordsConvertTheSameUnderALocaleWithADecimalComma)
{
    const CommaLocale::Scope comma;

    if (!comma.isActive())
        GTEST_SKIP() << "no locale with a decimal comma is available";

    // Under the comma locale "2,5km" must still give "2500" and "1.2345678 km" "1234.57", written
    // with a point.
    runTypingTable();
}

TEST_F (QvLabelEditing, OfTwoUnitsWithEqualFactorsTheOneAddedLaterIsShown)
{
    // Starts from an empty table, then adds two units with factor 1000 and two base units.
    label.clearUnits();
    label.addUnit ("m", -1.0f, {});
    label.addUnit ("km", 1000.0f, {});
    label.addUnit ("K", 1000.0f, {"k"});
    label.addUnit ("x", 0.0f, {}); // a second base unit, sorted after the first

    // Units are kept sorted by factor with base units first; equal factors keep the order of
    // adding, which puts K after km.
    ASSERT_EQ (label.getUnits().size(), 4u);
    EXPECT_EQ (label.getUnits()[0].name, "m");
    EXPECT_EQ (label.getUnits()[1].name, "x");
    EXPECT_EQ (label.getUnits()[2].name, "km");
    EXPECT_EQ (label.getUnits()[3].name, "K");
    // addUnit appends the unit's own name to the aliases given.
    EXPECT_EQ (label.getUnits()[3].aliases, juce::StringArray ({"k", "K"}));

    label.setValueText ("2500");
    // 2500 reaches 1000, and of the two units with that factor the later one, K, is used: 2500 /
    // 1000 = "2.5 K".
    EXPECT_EQ (label.getText(), "2.5 K");
}

TEST_F (QvLabelEditing, OfSeveralLargerUnitsTheLargestThatTheValueReachesIsShown)
{
    label.clearUnits();
    label.addUnit ("ft", -1.0f, {});
    label.addUnit ("mi", 5280.0f, {});
    // Added out of order; sorting puts yd before mi.
    label.addUnit ("yd", 3.0f, {});

    // "30" is 30 / 3 = "10.0 yd", short of a mile; "6000" is 6000 / 5280 ≈ 1.136, shown as "1.1
    // mi"; "2" reaches no larger unit and stays in ft.
    const struct
    {
        const char* valueText;
        const char* shown;
    } cases[] = {{"2", "2 ft"}, {"30", "10.0 yd"}, {"6000", "1.1 mi"}, {"5280", "1.0 mi"}};

    for (const auto& c : cases)
    {
        label.setValueText (c.valueText);
        EXPECT_EQ (label.getText(), c.shown);
    }
}

TEST_F (QvLabelEditing, ChangingTheUnitTableLeavesTheShownTextUntilTheValueIsSetAgain)
{
    label.setValueText ("1500");
    install (label, Table::imperial);
    // The shown text stays "1.5 km" after the imperial table replaces the metric one, and again
    // after clearing; only setValueText renders it anew, here as "1500 ft" since 1500 is below a
    // mile.
    EXPECT_EQ (label.getText(), "1.5 km");

    label.clearUnits();
    EXPECT_EQ (label.getText(), "1.5 km");

    install (label, Table::imperial);
    label.setValueText ("1500");
    EXPECT_EQ (label.getText(), "1500 ft");
}

TEST_F (QvLabelEditing, IsAWhiteCentredValueThatOpensOnASingleClick)
{
    // A label built alone, outside any window, shows the defaults: 60 × 40, white centred text,
    // opening on a single click.
    const QvLabel fresh;
    EXPECT_EQ (fresh.getWidth(), 60);
    EXPECT_EQ (fresh.getHeight(), 40);
    EXPECT_TRUE (fresh.isEditableOnSingleClick());
    EXPECT_FALSE (fresh.isEditableOnDoubleClick());
    // Losing the focus applies what was typed instead of discarding it, as a later test checks.
    EXPECT_FALSE (fresh.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (fresh.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (fresh.getFont().getHeight(), 13.0f);
    EXPECT_EQ (fresh.findColour (juce::Label::textColourId), juce::Colour (0xffffffffu));
    EXPECT_EQ (fresh.findColour (juce::Label::backgroundColourId), juce::Colour (0x00ffffffu));
    EXPECT_TRUE (fresh.getValueText().isEmpty());

    const auto& unit = fresh.getUnitLabel();
    // The unit label is a child of the label, hidden and not editable until an edit begins.
    EXPECT_EQ (unit.getParentComponent(), &fresh);
    EXPECT_FALSE (unit.isVisible());
    EXPECT_FALSE (unit.isEditable());
    EXPECT_EQ (unit.getJustificationType(), juce::Justification::right);
    EXPECT_EQ (unit.getFont().getHeight(), 10.0f);
    EXPECT_EQ (unit.findColour (juce::Label::textColourId), juce::Colour (0x9fffffffu));

    // The unit label covers the label, whatever its bounds.
    EXPECT_EQ (label.getUnitLabel().getBounds(), label.getLocalBounds());
}

TEST_F (QvLabelEditing, AClickOpensTheEditorWithTheBareNumberSelectedAndTheUnitBesideIt)
{
    label.setValueText ("1500");
    clickToEdit();

    // What juce::Label has done before the hook runs.
    ASSERT_EQ (label.openings.size(), 1u);
    const auto& opening = label.openings[0];
    // juce::Label has filled the editor with the whole shown text and selected all of it before
    // the hook runs.
    EXPECT_EQ (opening.editorText, "1.5 km");
    EXPECT_EQ (opening.selectedText, "1.5 km");
    EXPECT_TRUE (opening.editorHasFocus);
    EXPECT_TRUE (opening.editorIsTopmostChild);
    EXPECT_TRUE (opening.editorCoversLabel);
    EXPECT_EQ (opening.editorFontHeight, 13.0f);

    // After QvLabel's hook the editor holds only the number, still selected so typing replaces it,
    // and the unit has moved to the now visible unit label.
    auto* editor = label.getCurrentTextEditor();
    EXPECT_EQ (editor->getText(), "1.5");
    EXPECT_EQ (editor->getHighlightedText(), "1.5");
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::left);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff555555u));
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffffffffu));
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), juce::Colour (0xffff0000u));
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff000000u));
    EXPECT_TRUE (label.getUnitLabel().isVisible());
    EXPECT_EQ (label.getUnitLabel().getText(), "km");
    // The label is modal while its editor is open and stops being so once the edit ends.
    EXPECT_TRUE (label.isCurrentlyModal (false));
    // Opening the editor reports nothing.
    EXPECT_TRUE (delegate.received.empty());
}

TEST_F (QvLabelEditing, ReturnAppliesWhatWasTypedOnceAndShowsIt)
{
    label.setValueText ("1500");
    clickToEdit();
    GuiTest::typeText (stage, "2");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());

    // juce::Label stores the typed text as its own before the hook sees it,
    // and has detached the editor by then.
    ASSERT_EQ (label.closings.size(), 1u);
    EXPECT_EQ (label.closings[0].editorText, "2");
    EXPECT_EQ (label.closings[0].labelText, "2");
    EXPECT_TRUE (label.closings[0].editorDetached);

    ASSERT_EQ (delegate.received.size(), 1u);
    // "2" was typed while km was shown, so it is read as 2 km: 2 × 1000 = 2000, shown as "2.0 km".
    EXPECT_EQ (delegate.received[0], "2000");
    EXPECT_EQ (label.getText(), "2.0 km");
    EXPECT_FALSE (label.getUnitLabel().isVisible());
    EXPECT_FALSE (label.isCurrentlyModal (false));

    // Runs the message loop once more to catch a report that arrives late; the count must stay at
    // one.
    GuiTest::runMessageLoop (50);
    EXPECT_EQ (delegate.received.size(), 1u);
}

TEST_F (QvLabelEditing, EscapeAppliesTheShownValueAgain)
{
    // A value in the base unit is shown with all its digits, as given.
    label.setValueText ("27.432");
    ASSERT_EQ (label.getText(), "27.432 m");
    label.setValueText ("27.4");
    clickToEdit();
    GuiTest::typeText (stage, "99");
    // Escape discards the typed "99".
    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (waitUntilClosed());

    ASSERT_EQ (label.closings.size(), 1u);
    // juce::Label puts the shown text back into the editor before the hook runs.
    EXPECT_EQ (label.closings[0].editorText, "27.4 m");

    ASSERT_EQ (delegate.received.size(), 1u);
    // Escape still reports once, with the value that was shown.
    EXPECT_EQ (delegate.received[0], "27.4");
    EXPECT_EQ (label.getText(), "27.4 m");
}

TEST_F (QvLabelEditing, AClickElsewhereAppliesWhatWasTypedAndStillReachesItsTarget)
{
    label.setValueText ("27.4");
    clickToEdit();
    GuiTest::typeText (stage, "3 km");
    // The click on the neighbour both ends the edit and is meant for the neighbour.
    mouse.click (centreOf (stage.other));
    ASSERT_TRUE (waitUntilClosed());

    ASSERT_EQ (delegate.received.size(), 1u);
    // "3 km" typed over 27.4 m: 3 × 1000 = 3000.
    EXPECT_EQ (delegate.received[0], "3000");
    EXPECT_EQ (label.getText(), "3.0 km");
    // The click that ends the edit is still delivered to the component clicked.
    EXPECT_EQ (stage.other.presses, 1);
}

TEST_F (QvLabelEditing, LosingTheKeyboardFocusAppliesWhatWasTyped)
{
    label.setValueText ("27.4");
    clickToEdit();
    GuiTest::typeText (stage, "12");
    // Moving the focus away without a click also applies "12", read in the m that was shown.
    stage.other.grabKeyboardFocus();
    ASSERT_TRUE (waitUntilClosed());

    ASSERT_EQ (delegate.received.size(), 1u);
    EXPECT_EQ (delegate.received[0], "12");
    EXPECT_EQ (label.getText(), "12 m");
}

TEST_F (QvLabelEditing, KeysReachTheOpenEditorWhenTheWindowGivesTheFocusBackToAnotherComponent)
{
    // What a window's peer does with late X focus events: at the loss it
    // notes the component with the focus, at the gain (which comes after the
    // click that opened the editor) it gives that component the focus again,
    // over the open text editor.
    label.setValueText ("27.4");
    // other holds the focus when the loss arrives, so that is the component the peer notes.
    stage.other.grabKeyboardFocus();
    auto* peer = stage.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleFocusLoss();

    clickToEdit();
    // The gain comes after the click and hands the focus back to other, away from the open editor,
    // as asserted next.
    peer->handleFocusGain();
    ASSERT_TRUE (stage.other.hasKeyboardFocus (false));

    // Keys typed now must still reach the editor and be applied.
    GuiTest::typeText (stage, "12");
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());

    ASSERT_EQ (delegate.received.size(), 1u);
    EXPECT_EQ (delegate.received[0], "12");
    EXPECT_EQ (label.getText(), "12 m");
}

TEST_F (QvLabelEditing, TabFocusOpensTheEditor)
{
    label.setValueText ("27.4");
    stage.other.grabKeyboardFocus();
    ASSERT_TRUE (
        GuiTest::runMessageLoopUntil ([this] { return stage.other.hasKeyboardFocus (false); }, 2000));

    // Tab moves the focus from other to label, which opens the editor with the bare number.
    press (juce::KeyPress::tabKey);
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([this] { return label.isBeingEdited(); }, 2000));
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "27.4");
}

TEST_F (QvLabelEditing, ADoubleClickOpensTheEditorOnceAndARightClickNot)
{
    // A right click must not open the editor.
    mouse.click (centreOf (label), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    GuiTest::runMessageLoop (50);
    EXPECT_FALSE (label.isBeingEdited());

    label.setValueText ("27.4");
    // The first click already opens it; the second must not open it again.
    mouse.doubleClick (centreOf (label));
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([this] { return label.isBeingEdited(); }, 2000));
    EXPECT_EQ (label.openings.size(), 1u);
}

TEST_F (QvLabelEditing, AValueSetWhileEditingAppliesWhatWasTypedThenShowsTheValueSet)
{
    // The owner stores what it is told and shows it back, as the editor does.
    juce::String stored;
    // The reply runs inside the delegate call and itself sets the value text, re-entering the
    // label.
    delegate.reply = [&stored] (QvLabel& l)
    {
        stored = l.getValueText();
        l.setValueText (stored);
    };

    label.setValueText ("27.4");
    clickToEdit();
    GuiTest::typeText (stage, "5 km");
    // Setting a value while the editor is open first applies the typed "5 km" (5000, which the
    // reply stores and sets back), then shows 30.0, below 1000 and so in m.
    label.setValueText ("30.0");

    ASSERT_EQ (delegate.received.size(), 1u);
    EXPECT_EQ (delegate.received[0], "5000");
    EXPECT_EQ (stored, "5000");
    // The editor is closed and the unit label hidden again.
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_FALSE (label.getUnitLabel().isVisible());
    EXPECT_EQ (label.getText(), "30.0 m");
    EXPECT_EQ (label.getUnitLabel().getText(), "m");

    // The value text belongs to what is shown, so an owner comparing it with
    // its own value (5000) sees that the label needs its text again.
    EXPECT_EQ (label.getValueText(), "30.0");

    // No second report or second closing follows once messages are handled.
    GuiTest::runMessageLoop (50);
    EXPECT_EQ (delegate.received.size(), 1u);
    EXPECT_EQ (label.closings.size(), 1u);
}

TEST_F (QvLabelEditing, DestroyingALabelWhileEditingTellsNobody)
{
    // A second label with its own delegate, placed below the fixture's label in the same stage.
    auto extra = std::make_unique<QvLabel>();
    RecordingDelegate extraDelegate;
    install (*extra, Table::metric);
    extra->setDelegate (&extraDelegate);
    extra->setValueText ("27.4");
    extra->setBounds (90, 55, 150, 15);
    stage.addAndMakeVisible (*extra);

    mouse.click (extra->getBounds().getCentre().toFloat());
    ASSERT_TRUE (GuiTest::runMessageLoopUntil ([&] { return extra->isBeingEdited(); }, 2000));
    GuiTest::typeText (stage, "8");

    // Destroyed while its editor is open with "8" typed.
    extra.reset();
    GuiTest::runMessageLoop (50);

    EXPECT_TRUE (extraDelegate.received.empty());
    // The destroyed label leaves no modal component behind.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // The window goes on working.
    clickToEdit();
    // Return with nothing typed applies the shown value, once.
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());
    EXPECT_EQ (delegate.received.size(), 1u);
}

TEST_F (QvLabelEditing, ALabelWithoutADelegateEditsAndShows)
{
    // With no delegate, the edit is still converted and shown.
    label.setDelegate (nullptr);
    label.setValueText ("27.4");
    // "2,5 km" is 2.5 × 1000 = 2500, shown back as "2.5 km".
    enter ("2,5 km");

    EXPECT_EQ (label.getValueText(), "2500");
    EXPECT_EQ (label.getText(), "2.5 km");
}
