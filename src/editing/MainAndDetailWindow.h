#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include "kit/ui/Form.h"

class QPushButton;

namespace kit {
class DBGrid;
class DataSource;
class TableCursor;
}  // namespace kit

// An editing window whose main cursor, Table1, over its table in primary-key order, is followed
// by a detail cursor, Table2, over another table: the buyers window with a buyer's invoices, the
// warehouse window with a stock place's goods item. Both cursors go through the alias. The window
// declares its fields and builds its controls between the making of its cursors and their opening;
// the look, the grid over Table1 and the commands that add and delete a record, in the window's
// text colour, are made here.
class MainAndDetailWindow : public kit::ui::Form {
    Q_OBJECT
public:
    kit::TableCursor* Table1;
    kit::TableCursor* Table2;
    kit::DataSource* DataSource1;
    kit::DataSource* DataSource2;
    kit::DBGrid* DBGrid1;
    QPushButton* Button1;  // "Добавить запись"
    QPushButton* Button2;  // "Удалить"

    void Button1Click();
    virtual void Button2Click() = 0;

protected:
    struct Setup {
        QString caption;
        QSize size;
        QString table;
        QString detailTable;
        QString detailIndex = {};       // the named index the detail follows by, or
        QString detailIndexField = {};  // the field that leads the index it follows by
        QString masterField;            // Table1's field whose value the detail's rows hold
        QRect grid;
        QString gridName;  // for screen readers
        QRect addButton;
        QRect deleteButton;
    };
    explicit MainAndDetailWindow(const Setup& setup);

    // Once the fields are declared: the look, the grid and the two commands.
    void buildCommon();
    void openCursors();

private:
    QRect grid_;
    QString gridName_;
    QRect addButton_;
    QRect deleteButton_;
};
