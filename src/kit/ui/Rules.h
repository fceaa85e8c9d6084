#pragma once

#include <QString>
#include <optional>

namespace kit {
class DataSet;
}  // namespace kit

// How a window shows what a rule of the system found; the rules themselves are the system's.
namespace kit::ui {

// A validation hook's refusal of the value about to be stored: its message in a box, shown once the
// field holds its stored value again, then a silent abort. With none the value is stored.
void refuseValue(const std::optional<QString>& refusal);

// What a completeness check found missing: its message in a box, after which the command stops
// silently. With nothing missing the command goes on.
void requireComplete(const std::optional<QString>& missing);

// Deletes the current record; a refusal by the store is shown as the window's fixed message
// instead of the store's text, and the record stays. Other errors pass on, and so does a record
// that another program changed or deleted meanwhile, with its own text.
void deleteOrRefuse(DataSet& cursor, const QString& refusal);

}  // namespace kit::ui
