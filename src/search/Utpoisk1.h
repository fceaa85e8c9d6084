#pragma once

#include "kit/store/TableCursor.h"
#include "kit/ui/Form.h"

// The supplier lookup window: a supplier found by its number.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmpoisk1 : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpoisk1();

    kit::TableCursor* post;
};

extern TFmpoisk1* Fmpoisk1;
