#pragma once
#include "kit/ui/Form.h"
class TFmtovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmtovar();
};
extern TFmtovar* Fmtovar;
