#pragma once

namespace brevolta
{

class QvLabel;

/** Told whenever the editing of a value label ends, whatever ended it; the
    delegate reads the typed value, in the label's base unit, with
    QvLabel::getValueText. */
class QvLabelDelegate
{
public:
    virtual ~QvLabelDelegate() {}

    virtual void labelTextEdited (QvLabel* label) = 0;
};

} // namespace brevolta
