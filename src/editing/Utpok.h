#pragma once

#include "kit/ui/Form.h"

class QPushButton;

namespace kit {
class DBComboBox;
class DBEdit;
class DBGrid;
class DataSource;
class Field;
class TableCursor;
}  // namespace kit

// The buyers window: buyers with a fixed list of payment forms and a grid of the current buyer's
// invoices; no rules.
class TFmpok : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpok();

    kit::TableCursor* Table1;
    kit::TableCursor* Table2;  // the current buyer's invoices
    kit::DataSource* DataSource1;
    kit::DataSource* DataSource2;

    kit::Field* Table1PokID;
    kit::Field* Table1PokName1;
    kit::Field* Table1PokName2;
    kit::Field* Table1PokName3;
    kit::Field* Table1PokAdress;
    kit::Field* Table1PokRekv;
    kit::Field* Table1PokPay;
    kit::Field* Table1PokTel;
    kit::Field* Table1PokEMail;

    kit::DBGrid* DBGrid1;
    kit::DBEdit* DBEdit1;
    kit::DBEdit* DBEdit2;
    kit::DBEdit* DBEdit3;
    kit::DBEdit* DBEdit4;
    kit::DBEdit* DBEdit5;
    kit::DBEdit* DBEdit6;
    kit::DBComboBox* DBComboBox7;
    kit::DBEdit* DBEdit8;
    kit::DBEdit* DBEdit9;
    kit::DBGrid* DBGrid2;

    QPushButton* Button1;  // "Добавить запись"
    QPushButton* Button2;  // "Удалить"
    QPushButton* Button3;  // "Поиск"
    QPushButton* Button4;  // "Отчет"
    QPushButton* Button5;  // "Закрыть"

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

private:
    void declareFields();
    void buildControls();
};

extern TFmpok* Fmpok;
