#pragma once

#include "kit/store/TableCursor.h"
#include "kit/ui/Form.h"

// The buyer lookup window: a buyer found by its number.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmpoisk3 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk3();

    kit::TableCursor* Table1;
};

extern TFmpoisk3* Fmpoisk3;
