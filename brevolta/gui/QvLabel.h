#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brevolta
{

class QvLabelDelegate;

/** One unit of a value label: the name shown after the number, how many base
    units make one of it, and the words that pick it when typed. */
struct UnitEntry
{
    /** Shown after the number and beside the number being edited ("m", "km",
        "ft", "mi", "dB"). */
    juce::String name;

    /** At or below 0: a base unit, whose numbers are not scaled. Above 0: how
        many base units make one of this unit (1000 for km over m, 5280 for mi
        over ft). */
    double factor = -1.0;

    /** Lower-case words that select this unit when typed; the name is always
        the last of them. */
    juce::StringArray aliases;
};

/** The editable value display under each knob: it shows a value with its
    unit (27.4 m, 1.5 km, 1.5 dB) and lets the user click it and type a new
    value, with or without a unit word (2 km, 150ft, 1,5 miles).

    The owner gives the value as a text in the base unit (metres, feet or dB)
    through setValueText, and the label shows it in the largest unit of its
    table that the number reaches. What the user types is converted back into
    the base unit and handed to the owner through QvLabelDelegate, who reads
    it with getValueText; the label leaves the range and the meaning of the
    number to the owner.

    juce::Label does the editing: a single click (or Tab focus) opens its
    text editor over the label, and Return, Escape, a click elsewhere, the
    loss of focus or a text set from outside close it. While it is open the
    editor holds the bare number and the display unit stands beside it.

    The keyboard focus stays on the label only on its way to the text editor:
    while the editor is open, focus that comes to the label goes on to the
    editor; while it is closed, the label lets focus go again unless it came
    by the Tab key (which opens the editor). While the editor is open, keys
    meant for any other component of the window come to the label (it is
    modal then), and it hands them and the focus to the editor: whatever took
    the focus meanwhile, what is typed lands in the open label.

    Message thread only.
*/
class QvLabel : public juce::Label
{
public:
    QvLabel();
    ~QvLabel() override;

    /** The receiver of labelTextEdited, not owned; null tells nobody. */
    void setDelegate (QvLabelDelegate* delegateToUse);

    /** Adds a unit to the table, which stays sorted by factor (units of equal
        factors in the order they were added). The name is appended to the
        aliases. The text on show is left as it is: call setValueText again. */
    void addUnit (juce::String name, float factor, juce::StringArray aliases);

    /** Empties the unit table; the text on show is left as it is. */
    void clearUnits();

    /** Shows a value given in the base unit. An open text editor is closed
        first, which applies what was typed (the delegate hears of it); the
        text given here then replaces it on show and as the value text. */
    void setValueText (juce::String text);

    /** The value in the base unit: the last text given to setValueText, or
        what the user typed, converted. */
    juce::String getValueText() const;

    /** The unit table, smallest factor first. */
    const std::vector<UnitEntry>& getUnits() const noexcept { return unitTable; }

    /** The label that shows the display unit beside the number being edited;
        hidden except while editing. */
    const juce::Label& getUnitLabel() const noexcept { return unitLabel; }

    //==============================================================================
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    void focusGained (FocusChangeType cause) override;
    void editorShown (juce::TextEditor* textEditor) override;
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

private:
    juce::String valueText;
    juce::Label unitLabel;
    QvLabelDelegate* delegate = nullptr;
    int decimals = 1;
    std::vector<UnitEntry> unitTable;

    /** Picks the unit to show a number in (the last entry of the table that
        the number reaches) and rewrites the number for it. */
    void chooseDisplayUnit (juce::String& number, juce::String& unit) const;

    /** Turns typed text into a number text in the base unit; a bare number
        is taken in the unit that was displayed. */
    juce::String parseInput (juce::String text, juce::String unit) const;

    void showValue();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QvLabel)
};

} // namespace brevolta
