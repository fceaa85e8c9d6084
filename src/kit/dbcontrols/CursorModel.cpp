#include "kit/dbcontrols/CursorModel.h"

using namespace Qt::StringLiterals;

namespace kit {

CursorModel::CursorModel(DataSet* dataSet, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), declared_(std::move(columns)) {
    resolveColumns();  // no rows yet: they are read when the grid is first shown
}

void CursorModel::resolveColumns() {
    // A grid without a column list shows every field object of its cursor, in field order.
    resolved_ = declared_;
    if (resolved_.isEmpty() && dataSet_)
        for (Field* f : dataSet_->fields()) resolved_.append({f->fieldName(), {}, 0});
}

// An empty table that can be edited shows one blank row, so that the clerk can type the first
// record into it.
int CursorModel::shownRows() const {
    if (!dataSet_ || !dataSet_->isActive()) return 0;
    const int total = dataSet_->displayCount();
    if (total == 0) return dataSet_->isReadOnly() ? 0 : 1;
    return std::clamp(total - top_, 0, capacity_);
}

void CursorModel::reset() {
    beginResetModel();
    resolveColumns();
    rows_ = shownRows();
    painted_.clear();
    endResetModel();
}

void CursorModel::setWindow(int top, int capacity) {
    if (top == top_ && capacity == capacity_) return;
    top_ = top;
    capacity_ = std::max(1, capacity);
    painted_.clear();  // each row shows another record now
    rowsChanged();
}

void CursorModel::rowsChanged() {
    if (shownRows() != rows_) {
        reset();
        return;
    }
    for (int r = 0; r < rows_; ++r)
        if (showsOtherwise(r)) Q_EMIT dataChanged(index(r, 0), index(r, int(resolved_.size()) - 1));
}

bool CursorModel::showsOtherwise(int row) const {
    if (row >= painted_.size()) return true;
    const QList<std::optional<QVariant>>& painted = painted_[row];
    for (int c = 0; c < resolved_.size(); ++c)
        if (c >= painted.size() || !painted[c] || *painted[c] != text(row, c, Qt::DisplayRole)) return true;
    return false;
}

void CursorModel::rowChanged(int displayRow) {
    const int row = displayRow - top_;
    if (row < 0 || row >= rows_) return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(resolved_.size()) - 1));
}

int CursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int CursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(resolved_.size()); }

Field* CursorModel::fieldAt(int column) const {
    if (!dataSet_ || column < 0 || column >= resolved_.size()) return nullptr;
    return dataSet_->findField(resolved_[column].fieldName);
}

QVariant CursorModel::text(int row, int column, int role) const {
    Field* f = fieldAt(column);
    const int shown = top_ + row;
    if (!f || !dataSet_->isActive() || shown >= dataSet_->displayCount()) return {};
    // Painting cannot stop for an error; a row that cannot be read shows empty.
    QVariant value;
    try {
        value = dataSet_->displayValue(shown, *f);
    } catch (...) {
        return {};
    }
    return role == Qt::EditRole ? f->editTextOf(value) : f->displayTextOf(value);
}

QVariant CursorModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QVariant shown = text(index.row(), index.column(), role);
    if (role == Qt::DisplayRole) {
        if (painted_.size() <= index.row()) painted_.resize(index.row() + 1);
        QList<std::optional<QVariant>>& painted = painted_[index.row()];
        if (painted.size() <= index.column()) painted.resize(index.column() + 1);
        painted[index.column()] = shown;
    }
    return shown;
}

QVariant CursorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= resolved_.size()) return {};
        if (!resolved_[section].title.isEmpty()) return resolved_[section].title;
        Field* f = fieldAt(section);
        return f ? f->displayLabel() : resolved_[section].fieldName;
    }
    return QString();  // the grid's indicator column paints its own marks
}

Qt::ItemFlags CursorModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Field* f = fieldAt(index.column());
    if (f && !f->isCalculated() && !dataSet_->isReadOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

}  // namespace kit
