#pragma once

#include "kit/store/TableCursor.h"
#include "kit/ui/Form.h"

// The buyers window: buyers with their invoices.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmpok : public kit::ui::Form {
    Q_OBJECT
public:
    TFmpok();

    kit::TableCursor* Table1;
    kit::TableCursor* Table2;
};

extern TFmpok* Fmpok;
