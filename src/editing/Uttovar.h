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

// The goods window: goods with a unit-of-measure list, two non-negative rules and a line sum
// of quantity times price that is computed, never stored.
class TFmtovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmtovar();

    kit::TableCursor* tovar;
    kit::DataSource* DataSource1;

    kit::Field* tovarTID;
    kit::Field* tovarTName;
    kit::Field* tovarTEdIzm;
    kit::Field* tovarTKolvo;
    kit::Field* tovarTCena;
    kit::Field* tovarTPID;
    kit::Field* tovarTSum;

    kit::DBGrid* DBGrid1;
    kit::DBEdit* DBEdit1;
    kit::DBEdit* DBEdit2;
    kit::DBComboBox* DBComboBox3;
    kit::DBEdit* DBEdit4;
    kit::DBEdit* DBEdit5;
    kit::DBEdit* DBEdit3;
    kit::DBEdit* DBEdit6;

    QPushButton* Button1;  // "Добавить запись"
    QPushButton* Button2;  // "Отмена"
    QPushButton* Button3;  // "Удалить"
    QPushButton* Button4;  // "Отчет"
    QPushButton* Button5;  // "Запрос"
    QPushButton* Button6;  // "Диаграмма"
    QPushButton* Button7;  // "Поиск"
    QPushButton* Button8;  // "Закрыть"

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void tovarCalcFields();
    void tovarTKolvoValidate(const kit::Field& sender);
    void tovarTCenaValidate(const kit::Field& sender);

private:
    void declareFields();
    void buildControls();
};

extern TFmtovar* Fmtovar;
