#include "kit/dbcontrols/DBGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kit/dbcontrols/CellDelegate.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace kit {

DBGrid::DBGrid(QWidget* parent, DataSource* source, QList<GridColumn> columns)
    : QTableView(parent),
      source_(source),
      model_(new CursorModel(source->dataSet(), std::move(columns), this)),
      delegate_(new CellDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Rows all have one height, so a grid over a million rows never measures them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    source_->addControl(this);
    applyColumnWidths();
    followCursor();
}

DBGrid::~DBGrid() {
    if (source_) source_->removeControl(this);
}

void DBGrid::applyColumnWidths() {
    const QFontMetrics text(font());
    const QFontMetrics title(horizontalHeader()->font());
    for (int c = 0; c < model_->columnCount(); ++c) {
        const GridColumn& column = model_->columns()[c];
        int width = column.width;
        if (width <= 0) {
            Field* f = model_->fieldAt(c);
            width = (f ? f->displayWidth() : 10) * text.averageCharWidth() + 4;
            const QString caption = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            width = std::max(width, title.horizontalAdvance(caption) + 8);
        }
        setColumnWidth(c, width);
    }
}

void DBGrid::followCursor() {
    const int row = dataSet()->currentDisplayRow();
    if (row < 0 || model_->columnCount() == 0) return;
    const int column = std::max(0, currentIndex().column());
    const QModelIndex cell = model_->index(row, column);
    if (currentIndex() != cell) selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    scrollTo(cell);
}

void DBGrid::refresh(DataEvent event, Field*) {
    switch (event) {
    case DataEvent::DataSetChange: {
        const int columns = model_->columnCount();
        model_->reset();
        if (model_->columnCount() != columns) applyColumnWidths();
        break;
    }
    case DataEvent::RecordChange: model_->currentChanged(); break;
    case DataEvent::FieldChange:
    case DataEvent::StateChange: model_->currentRowChanged(); break;
    }
    followCursor();
}

void DBGrid::commit() { delegate_->commitOpenEditor(); }

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!target.isValid() || target.row() == dataSet()->currentDisplayRow()) return target;
    const int column = target.column();
    ui::guarded([&] {
        if (action == MoveEnd && (modifiers & Qt::ControlModifier)) dataSet()->last();
        else if (action == MoveHome && (modifiers & Qt::ControlModifier)) dataSet()->first();
        else dataSet()->moveToDisplayRow(target.row());
    });
    return model_->index(dataSet()->currentDisplayRow(), column);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    DataSet* ds = dataSet();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool editable = !ds->isReadOnly() && editTriggers() != NoEditTriggers;
    switch (event->key()) {
    case Qt::Key_Down:
        // Past the last row comes a new record, unless the last row is an untouched new one.
        if (editable && !ctrl && ds->currentDisplayRow() == ds->displayCount() - 1 &&
            !(ds->state() == DataSetState::Insert && !ds->isModified())) {
            ui::guarded([ds] { ds->append(); });
            followCursor();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (editable) {
            ui::guarded([ds] { ds->insert(); });
            followCursor();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl && editable) {
            ui::guarded([ds] {
                if (ds->isEmpty() && ds->state() != DataSetState::Insert) return;
                if (ui::confirm(u"Удалить запись?"_s)) ds->remove();
            });
            followCursor();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (ds->isEditing()) {
            ui::guarded([ds] { ds->cancel(); });
            followCursor();
            return;
        }
        break;
    default: break;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid() && cell.row() != dataSet()->currentDisplayRow()) {
        // The record under the mouse becomes current only once the current one is settled.
        if (ui::guarded([&] { dataSet()->moveToDisplayRow(cell.row()); }))
            setCurrentIndex(model_->index(dataSet()->currentDisplayRow(), cell.column()));
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

}  // namespace kit
