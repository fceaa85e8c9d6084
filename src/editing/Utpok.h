#pragma once

#include "editing/MainAndDetailWindow.h"

namespace kit {
class DBComboBox;
class DBEdit;
class DBGrid;
class Field;
}  // namespace kit

// The buyers window: buyers with a fixed list of payment forms and a grid of the current buyer's
// invoices; no rules.
class TFmpok : public MainAndDetailWindow {
    Q_OBJECT
public:
    TFmpok();

    // Table2: the current buyer's invoices.

    kit::Field* Table1PokID;
    kit::Field* Table1PokName1;
    kit::Field* Table1PokName2;
    kit::Field* Table1PokName3;
    kit::Field* Table1PokAdress;
    kit::Field* Table1PokRekv;
    kit::Field* Table1PokPay;
    kit::Field* Table1PokTel;
    kit::Field* Table1PokEMail;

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

    QPushButton* Button3;  // "Поиск"
    QPushButton* Button4;  // "Отчет"
    QPushButton* Button5;  // "Закрыть"

    void Button2Click() override;
    void Button3Click();
    void Button4Click();
    void Button5Click();

private:
    void declareFields();
    void buildControls();
};

extern TFmpok* Fmpok;
