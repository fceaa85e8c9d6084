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

// The buyer lookup window: a buyer found by its number, every field but the number shown as texts.
// It has no reset: the texts keep the last buyer found.
class TFmpoisk3 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk3();

    kit::TableCursor* Table1;

    kit::ui::SpinEdit* SpinEdit1;
    QLabel* StaticText1;   // surname
    QLabel* StaticText2;   // first name
    QLabel* StaticText3;   // patronymic
    QLabel* StaticText4;   // address
    QLabel* StaticText5;   // bank details
    QLabel* StaticText6;   // form of payment
    QLabel* StaticText7;   // telephone
    QLabel* StaticText8;   // e-mail
    QPushButton* Button1;  // "Искать"
    QPushButton* Button2;  // "Закрыть"

    void Button1Click();
    void Button2Click();

private:
    void buildControls();
};

extern TFmpoisk3* Fmpoisk3;
