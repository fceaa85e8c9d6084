#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <optional>

#include "kit/store/DataSet.h"

namespace kit {

// One grid column: a field of the cursor, its title and its width in pixels.
struct GridColumn {
    QString fieldName;
    QString title;        // empty: the field's display label
    int width = 0;        // empty: the field's display width in characters
    bool hidden = false;  // a field the grid carries without showing it
};

// The rows of a cursor that a grid has on screen: model row r is the cursor's display row
// top + r. It asks the cursor for those rows only and holds none of them itself, so a grid over
// a million rows costs what its screen costs.
class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CursorModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Field* fieldAt(int column) const;
    const QList<GridColumn>& columns() const { return resolved_; }

    // The display rows shown: from top, as many as fit.
    int top() const { return top_; }
    void setWindow(int top, int capacity);
    int capacity() const { return capacity_; }

    // After the cursor's rows or count changed.
    void reset();
    // The shown rows were read again: those that show otherwise than they were painted are painted
    // again; a screen that is not full and gains or loses a row is painted whole.
    void rowsChanged();
    // One shown row is to be painted again.
    void rowChanged(int displayRow);

private:
    int shownRows() const;
    void resolveColumns();
    QVariant text(int row, int column, int role) const;
    bool showsOtherwise(int row) const;

    QPointer<DataSet> dataSet_;
    QList<GridColumn> declared_;
    QList<GridColumn> resolved_;
    int top_ = 0;
    int capacity_ = 1;
    int rows_ = 0;
    mutable QList<QList<std::optional<QVariant>>> painted_;  // by model row, the texts painted, where known
};

}  // namespace kit
