#pragma once

#include "kit/ui/Form.h"

class QLineEdit;
class QPushButton;

namespace kit {
class DBGrid;
class DataSource;
class Field;
class QueryCursor;
}  // namespace kit

// The goods-warehouse query window: goods with their warehouse rows, narrowed to the rows whose
// sum exceeds a minimum.
class TFmzaptovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmzaptovar();

    kit::QueryCursor* Query1;
    kit::DataSource* DataSource1;

    kit::Field* Query1TID;
    kit::Field* Query1TName;
    kit::Field* Query1TEdIzm;
    kit::Field* Query1TKolvo;
    kit::Field* Query1TCena;
    kit::Field* Query1TPID;
    kit::Field* Query1SID;
    kit::Field* Query1SS;
    kit::Field* Query1SKolvo;
    kit::Field* Query1SCena;
    kit::Field* Query1SSum;

    kit::DBGrid* DBGrid1;
    QLineEdit* Edit1;      // the minimum sum
    QPushButton* Button1;  // "OK", Latin letters
    QPushButton* Button2;  // "Закрыть"

    void Button1Click();
    void Button2Click();

private:
    void declareFields();
    void buildControls();
};

extern TFmzaptovar* Fmzaptovar;
