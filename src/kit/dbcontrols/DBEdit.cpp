#include "kit/dbcontrols/DBEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "kit/ui/ClickGuard.h"
#include "kit/ui/Guard.h"

namespace kit {

DBEdit::DBEdit(QWidget* parent, DataSource* source, const QString& fieldName)
    : QLineEdit(parent), source_(source), fieldName_(fieldName) {
    source_->addControl(this);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    showValue();
}

DBEdit::~DBEdit() {
    if (source_) source_->removeControl(this);
}

Field* DBEdit::field() const { return source_ ? source_->dataSet()->findField(fieldName_) : nullptr; }

void DBEdit::showValue() {
    Field* f = field();
    const bool active = f && f->dataSet().isActive();
    setReadOnly(!f || f->isCalculated());
    // A stored text longer than the edit's limit is still shown whole.
    const QString text = !active ? QString() : hasFocus() ? f->editText() : f->displayText();
    setMaxLength(32767);
    setText(text);
    if (f && f->type() == FieldType::String && f->size() > 0) setMaxLength(std::max<int>(f->size(), text.size()));
    modified_ = false;
}

void DBEdit::refresh(DataEvent event, Field* changed) {
    if (event == DataEvent::StateChange) return;
    if (event == DataEvent::FieldChange && changed && changed != field()) return;
    showValue();
}

void DBEdit::onTextEdited(const QString& text) {
    if (modified_) return;
    const int cursor = cursorPosition();
    // Starting the edit shows the record again; the clerk's text is put back afterwards.
    if (!source_->startEdit()) {
        showValue();
        return;
    }
    setText(text);
    setCursorPosition(cursor);
    modified_ = true;
}

void DBEdit::commit() {
    if (!modified_) return;
    Field* f = field();
    try {
        f->setAsString(text());
    } catch (...) {
        keepFocusAfterRefusal();
        throw;
    }
    modified_ = false;
}

void DBEdit::keepFocusAfterRefusal() {
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    if (!modified_) {
        if (Field* f = field(); f && f->dataSet().isActive()) setText(f->editText());
    }
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A message box or another window taking the focus is not the clerk leaving the edit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (!modified_) {
        showValue();
        return;
    }
    if (!ui::guarded([this] { commit(); })) ui::swallowPendingPress();
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    // Esc takes back what was typed since the edit last showed its field.
    if (event->key() == Qt::Key_Escape && modified_) {
        showValue();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace kit
