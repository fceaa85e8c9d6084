#include "kit/dbcontrols/DBEdit.h"

namespace kit {

DBEdit::DBEdit(QWidget* parent, DataSource* source, const QString& fieldName)
    : FieldEditor(parent, source, fieldName, Place::Edit), source_(source) {
    source_->addControl(this);
    showValue(true);
}

DBEdit::~DBEdit() {
    if (source_) source_->removeControl(this);
}

std::optional<QString> DBEdit::shownText(const QString& field) const {
    if (fieldName().compare(field, Qt::CaseInsensitive) != 0) return std::nullopt;
    return text();
}

// A record moved or replaced shows afresh; a changed field keeps what the clerk is typing.
void DBEdit::refresh(DataEvent event, Field* changed) {
    if (event == DataEvent::StateChange || event == DataEvent::RowsChange) return;
    if (event == DataEvent::FieldChange && changed && changed != field()) return;
    showValue(event != DataEvent::FieldChange);
}

}  // namespace kit
