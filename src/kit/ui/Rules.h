#pragma once

#include <QLineEdit>
#include <QString>
#include <initializer_list>

namespace kit {
class DataSet;
class Field;
}  // namespace kit

namespace kit::ui {

// A validation hook's rule: a value below zero is refused with the rule's message in a box, shown
// once the field holds its stored value again, then a silent abort; zero and an empty value are
// accepted.
void refuseNegative(const Field& field, const QString& message);

// A completeness check: the edits are read in the given order, and the first whose text is empty
// (no characters at all; blanks count as text) gets its message in a box, after which the command
// stops silently and the later edits are not looked at.
struct FillStep {
    const QLineEdit* edit;
    QString message;
};
void requireFilled(std::initializer_list<FillStep> steps);

// Deletes the current record; a refusal by the store is shown as the window's fixed message
// instead of the store's text, and the record stays. Other errors pass on, and so does a record
// that another program changed or deleted meanwhile, with its own text.
void deleteOrRefuse(DataSet& cursor, const QString& refusal);

}  // namespace kit::ui
