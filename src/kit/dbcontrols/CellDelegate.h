#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace kit {

class DBGrid;
class FieldEditor;

// The in-place editor of a grid cell: a field editor over the cell's column. Leaving the cell,
// by Tab, Enter or the focus, writes its text into the field; a refused text stays in the cell.
// Esc with nothing typed closes the cell and cancels the record's pending edit.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(DBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    // Writes a changed cell text into its field; throws when the field refuses it.
    void commitOpenEditor();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DBGrid* grid_;
    mutable QPointer<FieldEditor> editor_;
};

}  // namespace kit
