#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include "kit/store/DataSet.h"

namespace kit {

// One grid column: a field of the cursor, its title and its width in pixels.
struct GridColumn {
    QString fieldName;
    QString title;   // empty: the field's display label
    int width = 0;   // empty: the field's display width in characters
};

// The rows of a cursor as a table model: it asks the cursor for the rows the view shows and
// never holds them itself. The vertical header marks the current record and its state.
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

    void reset();
    void currentChanged();
    void currentRowChanged();

private:
    QPointer<DataSet> dataSet_;
    QList<GridColumn> declared_;
    QList<GridColumn> resolved_;
    int shownRows_ = 0;
};

}  // namespace kit
