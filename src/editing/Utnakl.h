#pragma once

#include "kit/ui/Form.h"

class QPushButton;

namespace kit {
class DBEdit;
class DBGrid;
class DataSource;
class Field;
class TableCursor;
namespace ui {
class MonthCalendar;
}
}  // namespace kit

// The invoice window: sales of one goods item to one buyer, with a completeness check before a new
// invoice, a month calendar tied to the invoice date both ways, three non-negative rules, and the
// sold goods item with its first stock place.
class TFmnakl : public kit::ui::Form {
    Q_OBJECT
public:
    TFmnakl();

    kit::TableCursor* nakl;
    kit::TableCursor* Table1;  // the stock places of the sold goods item
    kit::TableCursor* Table2;  // the sold goods item
    kit::DataSource* DataSource1;
    kit::DataSource* DataSource2;
    kit::DataSource* DataSource3;

    kit::Field* naklNID;
    kit::Field* naklNDate;
    kit::Field* naklNpokID;
    kit::Field* naklNtID;
    kit::Field* naklNkolvo;
    kit::Field* naklNCena;
    kit::Field* naklNSum;

    kit::DBEdit* DBEdit1;
    kit::DBEdit* DBEdit2;
    kit::DBEdit* DBEdit3;
    kit::DBEdit* DBEdit4;
    kit::DBEdit* DBEdit5;
    kit::DBEdit* DBEdit6;
    kit::DBEdit* DBEdit7;
    kit::DBGrid* DBGrid1;
    kit::ui::MonthCalendar* MonthCalendar1;
    kit::DBEdit* DBEdit8;   // goods name
    kit::DBEdit* DBEdit10;  // stock quantity
    kit::DBEdit* DBEdit9;   // goods supply price
    kit::DBEdit* DBEdit11;  // stock selling price
    kit::DBEdit* DBEdit12;  // stock sum

    QPushButton* Button1;  // "Добавить запись"
    QPushButton* Button2;  // "Удалить"
    QPushButton* Button3;  // "Склад"
    QPushButton* Button4;  // "Закрыть"

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void DataSource1DataChange(kit::Field* field);
    void DataSource1UpdateData();
    void naklNkolvoValidate(const kit::Field& sender);
    void naklNCenaValidate(const kit::Field& sender);
    void naklNSumValidate(const kit::Field& sender);

private:
    void declareFields();
    void buildControls();
};

extern TFmnakl* Fmnakl;
