#pragma once

#include "kit/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class DBGrid;
class DataSource;
class Field;
class QueryCursor;
}  // namespace kit

// The supplier-goods query window: goods with their suppliers and a line sum, narrowed to one
// price or to the suppliers of one surname.
class TFmzappost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmzappost();

    kit::QueryCursor* Query1;
    kit::DataSource* DataSource1;

    kit::Field* Query1PID;
    kit::Field* Query1PName1;
    kit::Field* Query1PName2;
    kit::Field* Query1PName3;
    kit::Field* Query1PAdress;
    kit::Field* Query1PTel;
    kit::Field* Query1PRekv;
    kit::Field* Query1PEMail;
    kit::Field* Query1TID;
    kit::Field* Query1TName;
    kit::Field* Query1TEdIzm;
    kit::Field* Query1TKolvo;
    kit::Field* Query1TCena;
    kit::Field* Query1TPID;
    kit::Field* Query1TSum;

    kit::DBGrid* DBGrid1;
    QLineEdit* Edit1;      // the price
    QLineEdit* Edit2;      // the surname
    QPushButton* Button1;  // "Закрыть"
    QPushButton* Button2;  // "OK", Latin letters: the price filter
    QPushButton* Button3;  // "ОК", Cyrillic letters: the surname filter

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Query1CalcFields();

private:
    void declareFields();
    void buildControls();
};

extern TFmzappost* Fmzappost;
