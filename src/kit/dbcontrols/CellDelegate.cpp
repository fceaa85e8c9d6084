#include "kit/dbcontrols/CellDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "kit/dbcontrols/DBGrid.h"
#include "kit/ui/ClickGuard.h"
#include "kit/ui/Guard.h"

namespace kit {

CellDelegate::CellDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    Field* f = grid_->cursorModel()->fieldAt(index.column());
    if (f && f->type() == FieldType::String && f->size() > 0) editor->setMaxLength(f->size());
    const int column = index.column();
    auto* self = const_cast<CellDelegate*>(this);
    connect(editor, &QLineEdit::textEdited, self, [self, editor, column] { self->edited(editor, column); });
    editor_ = editor;
    column_ = column;
    self->modified_ = false;
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (modified_ && editor == editor_) return;  // the clerk's text is not overwritten
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void CellDelegate::edited(QLineEdit* editor, int column) {
    if (modified_) return;
    const QString text = editor->text();
    if (!grid_->dataSource()->startEdit()) {
        Q_EMIT closeEditor(editor, RevertModelCache);
        return;
    }
    // On an empty table the first change starts a new row and the view's editor went with the
    // old rows; the text goes on in an editor of the new row.
    if (!editor_) {
        const QModelIndex cell = grid_->cellOf(grid_->dataSet()->currentDisplayRow(), column);
        grid_->setCurrentIndex(cell);
        grid_->edit(cell);
        if (!editor_) return;
        editor = editor_;
    }
    editor->setText(text);
    modified_ = true;
}

void CellDelegate::commitOpenEditor() {
    if (!editor_ || !modified_) return;
    Field* f = grid_->cursorModel()->fieldAt(column_);
    try {
        f->setAsString(editor_->text());
    } catch (...) {
        QPointer<QLineEdit> editor = editor_;
        QTimer::singleShot(0, editor, [editor] {
            editor->setFocus(Qt::OtherFocusReason);
            editor->selectAll();
        });
        throw;
    }
    modified_ = false;
}

bool CellDelegate::tryCommit(QLineEdit* editor) {
    if (editor != editor_) return true;
    return ui::guarded([this] { commitOpenEditor(); });
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (!editor) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
                modified_ = false;
                Q_EMIT closeEditor(editor, RevertModelCache);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Enter:
            case Qt::Key_Return:
                if (!tryCommit(editor)) return true;
                break;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or another window taking the focus is not the clerk leaving the cell.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        if (!tryCommit(editor)) {
            ui::swallowPendingPress();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace kit
