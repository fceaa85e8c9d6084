#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

namespace kit {

class DBGrid;

// The in-place editor of a grid cell: it starts editing the record on the first change and
// writes its text into the field when the clerk leaves the cell; a refused text stays in the cell.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(DBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    // Writes a changed editor text into its field; throws when the field refuses it.
    void commitOpenEditor();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void edited(QLineEdit* editor, int column);
    bool tryCommit(QLineEdit* editor);

    DBGrid* grid_;
    mutable QPointer<QLineEdit> editor_;
    mutable int column_ = -1;
    bool modified_ = false;
};

}  // namespace kit
