#pragma once

#include "kit/ui/Form.h"

class QLabel;
class QPushButton;

// The About window: the product's name, its version and a river landscape.
class TAboutBox : public kit::ui::Form {
    Q_OBJECT
public:
    TAboutBox();

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Image1;
    QPushButton* OKButton;
};

extern TAboutBox* AboutBox;
