#include "kit/dbcontrols/FieldEditor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "kit/dbcontrols/CharacterLimit.h"
#include "kit/store/Formats.h"
#include "kit/ui/ClickGuard.h"
#include "kit/ui/Guard.h"

namespace kit {

FieldEditor::FieldEditor(QWidget* parent, DataSource* source, const QString& fieldName, Place place)
    : QLineEdit(parent), source_(source), fieldName_(fieldName), place_(place), limit_(new CharacterLimit(this)) {
    setValidator(limit_);
    connect(this, &QLineEdit::textEdited, this, &FieldEditor::onTextEdited);
}

Field* FieldEditor::field() const { return source_ ? source_->dataSet()->findField(fieldName_) : nullptr; }

void FieldEditor::showValue(bool force) {
    if (changed_ && !force) return;
    Field* f = field();
    setReadOnly(!f || f->isCalculated());
    QString text;
    // A record that cannot be read shows empty, its error in the general error box.
    const bool editing = hasFocus() || place_ == Place::Cell;
    if (f && f->dataSet().isActive()) ui::guarded([&] { text = editing ? f->editText() : f->displayText(); });
    // Setting the same text again would lose its selection.
    if (text != this->text()) {
        limit_->setLimit(-1);
        setText(text);
    }
    fitLimit();
    changed_ = false;
}

// At most the field's size in characters; a longer stored text is shown whole, and the limit
// closes in on the size as the clerk shortens it.
void FieldEditor::fitLimit() {
    Field* f = field();
    const bool sized = f && f->type() == FieldType::String && f->size() > 0;
    limit_->setLimit(sized ? std::max<qsizetype>(f->size(), formats::characterCount(text())) : -1);
}

void FieldEditor::onTextEdited(const QString& text) {
    if (changed_) {
        fitLimit();
        return;
    }
    const int cursor = cursorPosition();
    // Starting the edit shows the record again; the clerk's text is put back afterwards.
    if (!source_ || !source_->startEdit()) {
        showValue(true);
        return;
    }
    setText(text);
    setCursorPosition(cursor);
    fitLimit();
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
