/*
 * Shows a text field's value as the selected item and writes a chosen item to the field at once,
 * which leaves commit() nothing to do.
 */
#include "kit/dbcontrols/DBComboBox.h"

#include "kit/ui/Guard.h"

namespace kit {

DBComboBox::DBComboBox(QWidget* parent, DataSource* source, const QString& fieldName, const QStringList& items)
    : QComboBox(parent), source_(source), fieldName_(fieldName) {
    setEditable(false);
    addItems(items);
    source_->addControl(this);
    // activated comes only from the user's choice, so the setCurrentIndex in showValue() never
    // starts an edit.
    connect(this, &QComboBox::activated, this, &DBComboBox::choose);
    showValue();
}

DBComboBox::~DBComboBox() {
    if (source_) source_->removeControl(this);
}

Field* DBComboBox::field() const { return source_ ? source_->dataSet()->findField(fieldName_) : nullptr; }

void DBComboBox::showValue() {
    Field* f = field();
    const QString value = f && f->dataSet().isActive() ? f->asString() : QString();
    const QSignalBlocker quiet(this);
    setCurrentIndex(findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void DBComboBox::refresh(DataEvent event, Field* changed) {
    if (event == DataEvent::StateChange || event == DataEvent::RowsChange) return;
    // A field change that names no field counts as touching this one too.
    if (event == DataEvent::FieldChange && changed && changed != field()) return;
    showValue();
}

void DBComboBox::choose(int index) {
    const QString text = itemText(index);
    if (!source_->startEdit()) {
        showValue();
        return;
    }
    // The box already displays the new choice; after a refusal showValue() returns it to the
    // stored text.
    if (!ui::guarded([&] { field()->setAsString(text); })) showValue();
}

}  // namespace kit
