#pragma once
#include "kit/ui/Form.h"
class TFmpost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpost();
};
extern TFmpost* Fmpost;
