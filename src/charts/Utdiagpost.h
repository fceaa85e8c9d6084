#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The goods-price pie chart window.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmdiagtovar : public kit::ui::Form {
    Q_OBJECT
public:
    TFmdiagtovar();

    kit::QueryCursor* Query1;
};

extern TFmdiagtovar* Fmdiagtovar;
