#pragma once

#include <QList>

#include "kit/ui/Form.h"

class QLabel;
class QPushButton;

namespace kit {
class QueryCursor;
}
namespace kit::ui {
class SpinEdit;
}

// The goods lookup window: a goods item found by its number, with its supplier's names and address
// from the join of suppliers and goods.
class TFmpoisk2 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk2();

    kit::QueryCursor* Query1;

    kit::ui::SpinEdit* SpinEdit1;
    QLabel* Label2;        // the hint "и нажмите кнопку Искать"
    QLabel* StaticText1;   // goods name
    QLabel* StaticText2;   // unit of measure
    QLabel* StaticText3;   // quantity supplied
    QLabel* StaticText4;   // supply price
    QLabel* StaticText5;   // supplier's surname
    QLabel* StaticText6;   // supplier's first name
    QLabel* StaticText7;   // supplier's patronymic
    QLabel* StaticText8;   // supplier's address
    QPushButton* Button1;  // "Искать"
    QPushButton* Button2;  // "Отмена"
    QPushButton* Button3;  // "Закрыть"

    void FormCreate();
    void FormShow();
    void SpinEdit1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showing() override { FormShow(); }

private:
    void buildControls();
    QList<QLabel*> valueTexts() const;
};

extern TFmpoisk2* Fmpoisk2;
