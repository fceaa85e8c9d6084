#include "kit/dbcontrols/FieldEditor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "kit/ui/ClickGuard.h"
#include "kit/ui/Guard.h"

namespace kit {

namespace {

constexpr int kNoLimit = 32767;  // QLineEdit's own default

}  // namespace

FieldEditor::FieldEditor(QWidget* parent, DataSource* source, const QString& fieldName, Place place)
    : QLineEdit(parent), source_(source), fieldName_(fieldName), place_(place) {
    connect(this, &QLineEdit::textEdited, this, &FieldEditor::onTextEdited);
}

Field* FieldEditor::field() const { return source_ ? source_->dataSet()->findField(fieldName_) : nullptr; }

void FieldEditor::showValue(bool force) {
    if (changed_ && !force) return;
    Field* f = field();
    const bool active = f && f->dataSet().isActive();
    setReadOnly(!f || f->isCalculated());
    QString text;
    // Painting a window cannot stop for a record that cannot be read; the general error box has
    // spoken where the read was the clerk's own.
    const bool editing = hasFocus() || place_ == Place::Cell;
    if (active) ui::guarded([&] { text = editing ? f->editText() : f->displayText(); });
    const int limit =
        f && f->type() == FieldType::String && f->size() > 0 ? std::max<int>(f->size(), text.size()) : kNoLimit;
    // Setting the same text or limit again would lose the selection.
    if (text != this->text()) {
        if (maxLength() < text.size()) setMaxLength(kNoLimit);
        setText(text);
    }
    if (maxLength() != limit) setMaxLength(limit);
    changed_ = false;
}

void FieldEditor::onTextEdited(const QString& text) {
    if (changed_) return;
    const int cursor = cursorPosition();
    // Starting the edit shows the record again; the clerk's text is put back afterwards.
    if (!source_ || !source_->startEdit()) {
        showValue(true);
        return;
    }
    setText(text);
    setCursorPosition(cursor);
    changed_ = true;
}

void FieldEditor::commit() {
    if (!changed_) return;
    try {
        field()->setAsString(text());
    } catch (...) {
        keepFocusAfterRefusal();
        throw;
    }
    changed_ = false;
}

bool FieldEditor::leave() {
    if (!changed_) return true;
    if (ui::guarded([this] { commit(); })) return true;
    // The mouse press that moved the focus away must not go on to click what it was aimed at.
    ui::swallowPendingPress();
    return false;
}

void FieldEditor::keepFocusAfterRefusal() {
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void FieldEditor::focusInEvent(QFocusEvent* event) {
    showValue(false);
    QLineEdit::focusInEvent(event);
}

void FieldEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A message box or another window taking the focus is not the clerk leaving the editor.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (leave()) showValue(false);
}

void FieldEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (!changed_) {
            event->ignore();
            return;
        }
        showValue(true);
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace kit
