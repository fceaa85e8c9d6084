#pragma once

#include "kit/store/TableCursor.h"
#include "kit/ui/Form.h"

// The invoice window: sales of one goods item to one buyer, with the goods item and its stock.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmnakl : public kit::ui::Form {
    Q_OBJECT
public:
    TFmnakl();

    kit::TableCursor* nakl;
    kit::TableCursor* Table1;
    kit::TableCursor* Table2;
};

extern TFmnakl* Fmnakl;
