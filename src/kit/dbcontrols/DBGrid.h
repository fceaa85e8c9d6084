#pragma once

#include <QPointer>
#include <QTableView>
#include <QWheelEvent>
#include <functional>
#include <optional>

#include "kit/dbcontrols/CursorModel.h"
#include "kit/dbcontrols/DataSource.h"
#include "kit/ui/WheelSteps.h"

class QLineEdit;
class QScrollBar;

namespace kit {

class CellDelegate;
class IndicatorHeader;

// A data grid over a cursor: a title row, an indicator column with the current record and its
// state, in-place editing, a new record on Insert or on moving down past the last row, and
// Ctrl+Delete after a question. Moving to another row settles the current record first.
// The view holds only the rows on screen, with the current record always among them; its scroll
// bar is the cursor's position in its rows.
class DBGrid : public QTableView, public BoundControl {
    Q_OBJECT
public:
    // Without columns the grid shows every field object of the cursor.
    DBGrid(QWidget* parent, DataSource* source, QList<GridColumn> columns = {});
    ~DBGrid() override;

    DataSource* dataSource() const { return source_; }
    CursorModel* cursorModel() const { return model_; }
    QScrollBar* rowBar() const { return rowBar_; }
    // The model index showing a display row of the cursor; invalid when it is not on screen.
    QModelIndex cellOf(int displayRow, int column) const;

    void refresh(DataEvent event, Field* field) override;
    void commit() override;
    // Esc: the current record's pending edit is dropped.
    void cancelPendingEdit();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class CellDelegate;
    // How the screen follows the cursor: the current record brought into view; or, after its rows
    // were read again, the record that headed the screen heading it still (its neighbour on the
    // screen when it went), else the current record brought into view, or kept on its screen row
    // when only the rows' places were found.
    enum class Rows { Same, ReadAgain, Placed };
    void followCursor(Rows rows = Rows::Same);
    std::optional<int> firstShownKept(int row, int rows) const;
    void noteShownRows();
    void catchUp();
    // Runs a movement of the cursor guarded, then shows where it went.
    void move(const std::function<void()>& movement);
    int rowsOnScreen() const;
    static QString indicatorOf(DataSetState state);
    void applyColumnWidths();
    DataSet* dataSet() const { return source_->dataSet(); }

    QPointer<DataSource> source_;
    CursorModel* model_;
    CellDelegate* delegate_;
    QScrollBar* rowBar_;
    IndicatorHeader* indicator_;
    int columnsFitted_ = 0;  // the columns whose widths were set
    bool stale_ = true;      // events came while the grid was out of sight
    bool jumped_ = false;    // the move under way is the bar's
    int screenRow_ = 0;      // where the current record stood on the screen
    QList<qint64> shown_;    // the records on the screen, top down; 0 for a row not stored yet
    // Three rows a notch.
    ui::WheelSteps wheel_{QWheelEvent::DefaultDeltasPerStep / 3};
};

}  // namespace kit
