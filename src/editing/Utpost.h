#pragma once

#include "kit/ui/Form.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kit {
class DBEdit;
class DBGrid;
class DataSource;
class Field;
class QueryCursor;
class TableCursor;
}  // namespace kit

// The suppliers window: the suppliers with a save command and its completeness check, a range
// filter on the supplier number, a report chooser and the current supplier's first goods item.
class TFmpost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpost();

    kit::TableCursor* post;
    kit::QueryCursor* Query1;  // all suppliers; no control shows it
    kit::TableCursor* tovar;
    kit::DataSource* DataSource1;
    kit::DataSource* DataSource2;

    kit::Field* postPID;
    kit::Field* postPName1;
    kit::Field* postPName2;
    kit::Field* postPName3;
    kit::Field* postPAdress;
    kit::Field* postPTel;
    kit::Field* postPRekv;
    kit::Field* postPEMail;

    kit::DBGrid* DBGrid1;
    kit::DBEdit* DBEdit1;
    kit::DBEdit* DBEdit2;
    kit::DBEdit* DBEdit3;
    kit::DBEdit* DBEdit4;
    kit::DBEdit* DBEdit5;
    kit::DBEdit* DBEdit6;
    kit::DBEdit* DBEdit7;
    kit::DBEdit* DBEdit8;
    kit::DBEdit* DBEdit9;   // goods name
    kit::DBEdit* DBEdit10;  // goods quantity
    kit::DBEdit* DBEdit11;  // goods price
    kit::DBEdit* DBEdit12;  // goods number

    QPushButton* Button1;  // "Добавить запись"
    QPushButton* Button2;  // "Удалить"
    QPushButton* Button3;  // "Отмена"
    QPushButton* Button4;  // "Записать"
    QPushButton* Button5;  // "OK"
    QPushButton* Button6;  // "Поиск записей"
    QPushButton* Button7;  // "Запрос"
    QPushButton* Button8;  // "Диаграмма"
    QPushButton* Button9;  // "Закрыть"
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QCheckBox* CheckBox1;

    void FormCreate();
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void CheckBox1Click();
    void Edit1Change();
    void Edit2Change();
    void postPTelValidate(const kit::Field& sender);
    void postPRekvValidate(const kit::Field& sender);

protected:
    void activated() override { FormActivate(); }

private:
    void declareFields();
    void buildControls();
};

extern TFmpost* Fmpost;
