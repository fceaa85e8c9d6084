#include "kit/dbcontrols/DBGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "kit/dbcontrols/CellDelegate.h"
#include "kit/dbcontrols/IndicatorHeader.h"
#include "kit/dbcontrols/RowBar.h"
#include "kit/store/DatabaseError.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace kit {

DBGrid::DBGrid(QWidget* parent, DataSource* source, QList<GridColumn> columns)
    : QTableView(parent),
      source_(source),
      model_(new CursorModel(source->dataSet(), std::move(columns), this)),
      delegate_(new CellDelegate(this)),
      rowBar_(new RowBar(this)),
      indicator_(new IndicatorHeader(this, 14, fontMetrics().height() + 5)) {
    setVerticalHeader(indicator_);
    horizontalHeader()->setHighlightSections(false);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);

    // The view's own bar would scroll the few rows it holds; the grid's bar takes its place.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->hide();
    addScrollBarWidget(rowBar_, Qt::AlignTop);
    connect(rowBar_, &QScrollBar::valueChanged, this, [this](int row) {
        if (row == dataSet()->currentDisplayRow()) return;
        // The record the bar lands on heads the screen, whose rows the jump has just read.
        jumped_ = true;
        move([this, row] {
            dataSet()->resyncIfStale();
            dataSet()->scrollTo(row);
        });
        jumped_ = false;
    });

    // Columns that come with the cursor's opening get their widths whenever the model takes them
    // in, also when the grid catches up on being shown; widths the clerk changed stay otherwise.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->columnCount() != columnsFitted_) applyColumnWidths();
    });
    source_->addControl(this);
    applyColumnWidths();
}

DBGrid::~DBGrid() {
    if (source_) source_->removeControl(this);
}

void DBGrid::applyColumnWidths() {
    columnsFitted_ = model_->columnCount();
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
        setColumnHidden(c, column.hidden);
    }
}

QString DBGrid::indicatorOf(DataSetState state) {
    switch (state) {
        case DataSetState::Edit:
            return u"I"_s;
        case DataSetState::Insert:
            return u"*"_s;
        default:
            return u"▶"_s;
    }
}

// Whole rows only, so that the view never scrolls the rows it holds.
int DBGrid::rowsOnScreen() const { return std::max(1, viewport()->height() / verticalHeader()->defaultSectionSize()); }

QModelIndex DBGrid::cellOf(int displayRow, int column) const {
    return model_->index(displayRow - model_->top(), column);
}

// The first of the records that were on the screen, top down, that is still held and heads a screen
// that shows the current record.
std::optional<int> DBGrid::firstShownKept(int row, int rows) const {
    for (const qint64 rowid : shown_) {
        const auto at = dataSet()->displayRowOf(rowid);
        if (at && *at <= row && row < *at + rows) return at;
    }
    return std::nullopt;
}

// A row that cannot be read ends the list: the records above it are what the screen is kept by.
void DBGrid::noteShownRows() {
    shown_.clear();
    DataSet* ds = dataSet();
    const int end = std::min(ds->displayCount(), model_->top() + model_->capacity());
    try {
        for (int r = model_->top(); r < end; ++r) shown_.append(ds->rowidAtDisplayRow(r));
    } catch (const DatabaseError&) {
    }
}

void DBGrid::followCursor(Rows readRows) {
    // A grid out of sight reads nothing; it catches up when it is shown.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    DataSet* ds = dataSet();
    const int row = ds->currentDisplayRow();
    const int rows = rowsOnScreen();
    int top = model_->top();
    const std::optional<int> kept = readRows != Rows::Same && row >= 0 ? firstShownKept(row, rows) : std::nullopt;
    if (kept) {
        top = *kept;
    } else if (row >= 0 && readRows == Rows::Placed) {
        top = row - std::min(screenRow_, rows - 1);
    } else if (row >= 0) {
        if (row < top || (jumped_ && row >= top + rows))
            top = row;
        else if (row >= top + rows)
            top = row - rows + 1;
    }
    top = std::clamp(top, 0, std::max(0, ds->displayCount() - rows));
    // A step within the screen repaints the indicator's two sections and the selection's two cells;
    // rows read again repaint those that show otherwise than before.
    if (top != model_->top() || rows != model_->capacity())
        model_->setWindow(top, rows);
    else if (readRows != Rows::Same)
        model_->rowsChanged();
    noteShownRows();
    indicator_->mark(row - top, indicatorOf(ds->state()));

    {
        const QSignalBlocker quiet(rowBar_);
        rowBar_->setRange(0, std::max(0, ds->displayCount() - 1));
        rowBar_->setPageStep(rows);
        rowBar_->setValue(std::max(0, row));
    }
    if (row < 0) return;
    screenRow_ = row - top;
    ds->showsAround(row - top, top + rows - 1 - row);
    if (model_->columnCount() == 0) return;
    const QModelIndex cell = cellOf(row, std::max(0, currentIndex().column()));
    if (currentIndex() != cell) selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

void DBGrid::move(const std::function<void()>& movement) {
    ui::guarded(movement);
    followCursor();
}

void DBGrid::cancelPendingEdit() {
    move([this] { dataSet()->cancel(); });
}

void DBGrid::refresh(DataEvent event, Field*) {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    switch (event) {
        case DataEvent::DataSetChange:
            followCursor(Rows::ReadAgain);
            return;
        case DataEvent::RowsChange:
            followCursor(Rows::Placed);
            return;
        case DataEvent::RecordChange:
            break;  // followCursor moves the indicator and the selection
        case DataEvent::FieldChange:
        case DataEvent::StateChange:
            model_->rowChanged(dataSet()->currentDisplayRow());
            break;
    }
    followCursor();
}

void DBGrid::commit() { delegate_->commitOpenEditor(); }

void DBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ui::guarded([this] { followCursor(); });
}

void DBGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (!stale_) return;
    ui::guarded([this] {
        model_->rowsChanged();
        followCursor();
    });
}

// Steps are the cursor's own, taken after settling the current record: Up and Down are the record
// before and after the settled one, wherever it now stands in the order.
QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    DataSet* ds = dataSet();
    const int column = std::max(0, currentIndex().column());
    const bool ctrl = modifiers & Qt::ControlModifier;
    // From a new record the clerk has not touched, Up only drops it and Down does nothing.
    const bool untouchedNew = ds->state() == DataSetState::Insert && !ds->isModified();
    switch (action) {
        case MoveUp:
            move([ds, untouchedNew] { untouchedNew ? ds->cancel() : ds->prior(); });
            break;
        case MoveDown:
            if (!untouchedNew) move([ds] { ds->next(); });
            break;
        case MovePageUp:
            move([this, ds] { ds->moveBy(-rowsOnScreen()); });
            break;
        case MovePageDown:
            move([this, ds] { ds->moveBy(rowsOnScreen()); });
            break;
        case MoveHome:
            if (ctrl) move([ds] { ds->first(); });
            break;
        case MoveEnd:
            if (ctrl) move([ds] { ds->last(); });
            break;
        default: {
            // Across the columns of the row; Tab past the last column goes on to the next row.
            const QModelIndex next = QTableView::moveCursor(action, modifiers);
            if (!next.isValid()) return next;
            const int target = model_->top() + next.row();
            const int row = ds->currentDisplayRow();
            if (target == row) return next;
            move([ds, forward = target > row] { forward ? ds->next() : ds->prior(); });
            return cellOf(ds->currentDisplayRow(), next.column());
        }
    }
    return cellOf(ds->currentDisplayRow(), column);
}

// What other programs committed shows at the latest when the clerk touches the grid.
void DBGrid::catchUp() {
    ui::guarded([this] { dataSet()->resyncIfStale(); });
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    catchUp();
    DataSet* ds = dataSet();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool editable = !ds->isReadOnly() && editTriggers() != NoEditTriggers;
    switch (event->key()) {
        case Qt::Key_Down:
            // The next record after the settled one; past the last comes a new record.
            if (editable && !ctrl) {
                if (ds->state() != DataSetState::Insert || ds->isModified())
                    move([ds] {
                        ds->next();
                        if (ds->eof()) ds->append();
                    });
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
                cancelPendingEdit();
                return;
            }
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid() && model_->top() + cell.row() != dataSet()->currentDisplayRow()) {
        // The record under the mouse becomes current only once the current one is settled, and it
        // is the record the clerk saw there, whatever other programs changed meanwhile.
        ui::guarded([&] {
            const qint64 target = dataSet()->rowidAtDisplayRow(model_->top() + cell.row());
            dataSet()->resyncIfStale();
            dataSet()->moveToRecord(target);
        });
        followCursor();
        setCurrentIndex(cellOf(dataSet()->currentDisplayRow(), cell.column()));
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    catchUp();
    QTableView::mousePressEvent(event);
}

void DBGrid::focusInEvent(QFocusEvent* event) {
    catchUp();
    QTableView::focusInEvent(event);
}

void DBGrid::wheelEvent(QWheelEvent* event) {
    catchUp();
    const int rows = wheel_.take(event->angleDelta().y());
    if (rows != 0) move([this, rows] { dataSet()->moveBy(-rows); });
    event->accept();
}

}  // namespace kit
