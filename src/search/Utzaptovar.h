#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The goods-warehouse query window: goods with their warehouse rows above a minimum sum.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmzaptovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmzaptovar();

    kit::QueryCursor* Query1;
};

extern TFmzaptovar* Fmzaptovar;
