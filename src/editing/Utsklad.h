#pragma once

#include "editing/MainAndDetailWindow.h"

namespace kit {
class DBEdit;
class Field;
}  // namespace kit

// The warehouse window: stock places with three non-negative rules and the goods item each holds,
// editable in its own panel.
class TFmsklad : public MainAndDetailWindow {
    Q_OBJECT
public:
    TFmsklad();

    // Table2: the goods item of the current stock place.

    kit::Field* Table1SID;
    kit::Field* Table1StID;
    kit::Field* Table1SS;
    kit::Field* Table1SKolvo;
    kit::Field* Table1SCena;
    kit::Field* Table1SSum;

    kit::DBEdit* DBEdit1;
    kit::DBEdit* DBEdit2;
    kit::DBEdit* DBEdit4;
    kit::DBEdit* DBEdit5;
    kit::DBEdit* DBEdit6;
    kit::DBEdit* DBEdit3;
    kit::DBEdit* DBEdit7;  // goods name
    kit::DBEdit* DBEdit9;  // goods supply price
    kit::DBEdit* DBEdit8;  // goods quantity

    QPushButton* Button3;  // "Отчет"
    QPushButton* Button4;  // "Диаграмма"
    QPushButton* Button5;  // "Товар"
    QPushButton* Button6;  // "Закрыть"

    void Button2Click() override;
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Table1SSValidate(const kit::Field& sender);
    void Table1SKolvoValidate(const kit::Field& sender);
    void Table1SCenaValidate(const kit::Field& sender);

private:
    void declareFields();
    void buildControls();
};

extern TFmsklad* Fmsklad;
