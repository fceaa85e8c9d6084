#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The goods lookup window: a goods item with its supplier, found by its number.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmpoisk2 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk2();

    kit::QueryCursor* Query1;
};

extern TFmpoisk2* Fmpoisk2;
