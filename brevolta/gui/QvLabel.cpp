#include "QvLabel.h"

#include "NumberText.h"
#include "QvLabelDelegate.h"

#include <algorithm>

namespace brevolta
{

QvLabel::QvLabel()
{
    // Opens on a single click; a click elsewhere or the loss of focus keeps
    // what was typed, as Return does.
    setEditable (true, false, false);
    setJustificationType (juce::Justification::centred);
    setFont (juce::Font (13.0f, juce::Font::plain));

    unitLabel.setJustificationType (juce::Justification::right);
    unitLabel.setFont (juce::Font (10.0f, juce::Font::plain));
    unitLabel.setColour (juce::Label::textColourId, juce::Colour (0x9fffffffu));

    setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffffu));
    setColour (juce::Label::textColourId, juce::Colour (0xffffffffu));

    addChildComponent (unitLabel);
    setSize (60, 40);
}

QvLabel::~QvLabel() = default;

void QvLabel::setDelegate (QvLabelDelegate* delegateToUse)
{
    delegate = delegateToUse;
}

void QvLabel::addUnit (juce::String name, float factor, juce::StringArray aliases)
{
    aliases.add (name);
    unitTable.push_back ({name, static_cast<double> (factor), aliases});

    std::stable_sort (unitTable.begin(), unitTable.end(),
                      [] (const UnitEntry& a, const UnitEntry& b) { return a.factor < b.factor; });
}

void QvLabel::clearUnits()
{
    unitTable.clear();
}

void QvLabel::setValueText (juce::String text)
{
    // Closing an open editor applies what was typed, and the delegate may set
    // a text of its own meanwhile; the text given here comes after that, so
    // that the value text always belongs to the text on show and an owner
    // comparing it with its own value sees any difference.
    hideEditor (true);

    valueText = std::move (text);
    showValue();
}

juce::String QvLabel::getValueText() const
{
    return valueText;
}

void QvLabel::showValue()
{
    auto number = valueText;
    juce::String unit;
    chooseDisplayUnit (number, unit);

    setText (number + " " + unit, juce::dontSendNotification);
    unitLabel.setText (unit, juce::dontSendNotification);
}

//==============================================================================
void QvLabel::resized()
{
    juce::Label::resized();
    unitLabel.setSize (getWidth(), getHeight());
}

void QvLabel::focusGained (FocusChangeType cause)
{
    // A window's peer that gains the X focus gives the keyboard focus back to
    // the component it remembers from its last loss of focus. Under a window
    // manager the focus events of a click come late, after the click has
    // opened the text editor, and that component is this label, which got the
    // focus when something that takes none was clicked or when an earlier
    // edit ended. Keys must still reach the text editor.
    if (auto* textEditor = getCurrentTextEditor())
    {
        textEditor->grabKeyboardFocus();
        return;
    }

    if (cause == focusChangedByTabKey)
    {
        juce::Label::focusGained (cause);
        return;
    }

    // Not left parked here, where a peer would remember it over a text editor
    // opened later.
    giveAwayKeyboardFocus();
}

bool QvLabel::keyPressed (const juce::KeyPress& key)
{
    // While the text editor is open this label is modal, and a key meant for
    // a component that it blocks comes here instead: to such a component a
    // window's peer may have given the focus back when its window gained the
    // X focus, after the text editor had opened. The key, and the focus from
    // now on, belong to the text editor. Keys that the text editor itself
    // passed over go on to the parents.
    auto* textEditor = getCurrentTextEditor();

    if (textEditor == nullptr || textEditor->hasKeyboardFocus (false))
        return juce::Label::keyPressed (key);

    textEditor->grabKeyboardFocus();
    return textEditor->keyPressed (key);
}

void QvLabel::editorShown (juce::TextEditor* textEditor)
{
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff555555u));
    textEditor->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffffu));
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffff0000u));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff000000u));
    textEditor->setJustification (juce::Justification::left);

    unitLabel.setVisible (true);

    // The user edits the bare number; the unit it is in stands beside it.
    auto number = valueText;
    juce::String unit;
    chooseDisplayUnit (number, unit);
    unitLabel.setText (unit, juce::dontSendNotification);
    textEditor->setText (number, false);

    // Far past the end of any number: the editor cuts it at the end of its text.
    textEditor->setHighlightedRegion ({0, 30});

    juce::Label::editorShown (textEditor);
}

void QvLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    // The base has already detached the editor, so showing the new value
    // here does not close it a second time.
    valueText = parseInput (textEditor->getText(), unitLabel.getText());
    showValue();
    unitLabel.setVisible (false);

    juce::Component::BailOutChecker checker (this);
    juce::Label::editorAboutToBeHidden (textEditor);

    if (checker.shouldBailOut())
        return;

    if (delegate != nullptr)
        delegate->labelTextEdited (this);
}

//==============================================================================
void QvLabel::chooseDisplayUnit (juce::String& number, juce::String& unit) const
{
    // Compared in single precision, as the value was stored: 999.99999 is
    // 1000 and shows as 1.0 km.
    const auto v = static_cast<float> (number.getDoubleValue());

    // The table is sorted by factor, so the last unit that the number reaches
    // is the largest; of units with equal factors, the one added last.
    const UnitEntry* chosen = nullptr;

    for (const auto& entry : unitTable)
        if (entry.factor <= 0.0 || entry.factor <= static_cast<double> (v))
            chosen = &entry;

    if (chosen == nullptr)
        return;

    unit = chosen->name;

    if (chosen->factor > 0.0)
        number = NumberText::fixed (static_cast<double> (v) / chosen->factor, decimals);
}

juce::String QvLabel::parseInput (juce::String text, juce::String unit) const
{
    const auto t = text.replaceCharacter (',', '.').toLowerCase();
    const auto blank = t.indexOfChar (' ');
    juce::String number;

    // Every entry is tried, so the last one that matches, the largest unit,
    // decides ("2km" holds both "m" and "km"). Typed text is lower-cased, so
    // an alias with a capital letter never matches.
    if (blank < 0)
    {
        for (const auto& entry : unitTable)
            for (const auto& alias : entry.aliases)
                if (alias.isEmpty() || t.contains (alias))
                {
                    unit = entry.name;
                    break;
                }

        number = t;
    }
    else
    {
        const auto word = t.substring (blank + 1);

        for (const auto& entry : unitTable)
            for (const auto& alias : entry.aliases)
                if (alias == word)
                {
                    unit = entry.name;
                    break;
                }

        number = t.substring (0, blank);
    }

    for (const auto& entry : unitTable)
        if (entry.name == unit && entry.factor > 0.0)
            return NumberText::general (number.getDoubleValue() * entry.factor);

    // A base unit: the owner reads the leading number of this text itself.
    return number;
}

} // namespace brevolta
