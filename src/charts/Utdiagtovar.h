#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The warehouse pie chart window.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmdiagsklad : public kit::ui::Form {
    Q_OBJECT
public:
    TFmdiagsklad();

    kit::QueryCursor* Query1;
};

extern TFmdiagsklad* Fmdiagsklad;
