/*
 * Puts a FieldEditor over a grid cell and decides when it may close. Text reaches the field
 * through the editor's own commit, not through setModelData, so the event filter settles the text
 * before the base class acts on a closing key or a loss of focus. The editor opened last is
 * remembered, which lets the grid commit it from outside.
 */
#include "kit/dbcontrols/CellDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "kit/dbcontrols/DBGrid.h"
#include "kit/dbcontrols/FieldEditor.h"
#include "kit/ui/Guard.h"

namespace kit {

CellDelegate::CellDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    Field* f = grid_->cursorModel()->fieldAt(index.column());
    auto* editor =
        new FieldEditor(parent, grid_->dataSource(), f ? f->fieldName() : QString(), FieldEditor::Place::Cell);
    editor->setFrame(false);
    // The QPointer turns null once the editor is destroyed, so commitOpenEditor() then does
    // nothing.
    editor_ = editor;
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    static_cast<FieldEditor*>(editor)->showValue(false);
}

void CellDelegate::commitOpenEditor() {
    if (editor_) editor_->commit();
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<FieldEditor*>(object);
    if (!editor) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
                if (editor->isChanged()) return false;  // the editor takes back the typed text
                Q_EMIT closeEditor(editor, NoHint);
                grid_->cancelPendingEdit();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Enter:
            case Qt::Key_Return:
                // Unchanged text passes at once. After a refusal the key stops here, so the base
                // class neither closes the editor nor moves on.
                if (!editor->leave()) return true;
                break;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or another window taking the focus is not the clerk leaving the cell.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // Swallowing the event also keeps the editor's own focusOutEvent from trying the refused
        // text again.
        if (!editor->leave()) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace kit
