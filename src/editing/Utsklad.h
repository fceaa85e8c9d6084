#pragma once

#include "kit/store/TableCursor.h"
#include "kit/ui/Form.h"

// The warehouse window: stock places with the goods item each holds.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmsklad : public kit::ui::Form {
    Q_OBJECT
public:
    TFmsklad();

    kit::TableCursor* Table1;
    kit::TableCursor* Table2;
};

extern TFmsklad* Fmsklad;
