#pragma once

#include <QList>

#include "kit/ui/Form.h"

class QLabel;
class QPushButton;

namespace kit {
class TableCursor;
}
namespace kit::ui {
class SpinEdit;
}

// The supplier lookup window: a supplier found by its number, its names, address, telephone and
// e-mail shown as texts.
class TFmpoisk1 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk1();

    kit::TableCursor* post;

    kit::ui::SpinEdit* SpinEdit1;
    QLabel* StaticText1;   // surname
    QLabel* StaticText2;   // first name
    QLabel* StaticText3;   // patronymic
    QLabel* StaticText4;   // address
    QLabel* StaticText5;   // telephone
    QLabel* StaticText6;   // e-mail
    QPushButton* Button1;  // "Искать"
    QPushButton* Button2;  // "Выход"
    QPushButton* Button3;  // "Отмена"

    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    void buildControls();
    QList<QLabel*> valueTexts() const;
};

extern TFmpoisk1* Fmpoisk1;
