#pragma once

#include <QString>

namespace kit {
class DataSet;
class Field;
}  // namespace kit

namespace kit::ui {

// A validation hook's rule: a value below zero is refused with the rule's message in a box, then
// a silent abort; zero and an empty value are accepted.
void refuseNegative(const Field& field, const QString& message);

// Deletes the current record; a refusal by the store is shown as the window's fixed message
// instead of the store's text, and the record stays. Other errors pass on.
void deleteOrRefuse(DataSet& cursor, const QString& refusal);

}  // namespace kit::ui
