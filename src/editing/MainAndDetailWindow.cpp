/*
 * Wires two cursors as master and detail and supplies the controls common to such windows. The
 * constructor only prepares the cursors; a derived window then declares its fields, calls
 * buildCommon and finally openCursors.
 */
#include "editing/MainAndDetailWindow.h"

#include <QPushButton>

#include "data/Store.h"
#include "editing/EditingLook.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

// The geometry and grid name are copied because buildCommon needs them after the constructor, when
// setup may be gone.
MainAndDetailWindow::MainAndDetailWindow(const Setup& setup)
    : Form(setup.caption, setup.size),
      grid_(setup.grid),
      gridName_(setup.gridName),
      addButton_(setup.addButton),
      deleteButton_(setup.deleteButton) {
    Table1 = new kit::TableCursor(this, setup.table, data::kAlias);
    Table2 = new kit::TableCursor(this, setup.detailTable, data::kAlias);
    // An empty setting is skipped; a window is meant to fill one of the two.
    if (!setup.detailIndex.isEmpty()) Table2->setIndexName(setup.detailIndex);
    if (!setup.detailIndexField.isEmpty()) Table2->setIndexFieldNames(setup.detailIndexField);
    Table2->setMaster(Table1, setup.masterField);
    DataSource1 = new kit::DataSource(Table1, this);
    DataSource2 = new kit::DataSource(Table2, this);
}

void MainAndDetailWindow::buildCommon() {
    editing::applyLook(this);
    DBGrid1 = new kit::DBGrid(this, DataSource1);
    DBGrid1->setGeometry(grid_);
    editing::lookOfGrid(DBGrid1, gridName_);
    Button1 =
        editing::commandButton(this, u"Добавить запись"_s, colors::windowText, addButton_, [this] { Button1Click(); });
    Button2 = editing::commandButton(this, u"Удалить"_s, colors::windowText, deleteButton_, [this] { Button2Click(); });
}

void MainAndDetailWindow::openCursors() {
    // The master opens first, since the detail's rows depend on its current record.
    Table1->open();
    Table2->open();
}

void MainAndDetailWindow::Button1Click() { Table1->append(); }
