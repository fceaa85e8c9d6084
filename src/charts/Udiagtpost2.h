#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The supplier-goods bar chart window.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmdiagpost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmdiagpost();

    kit::QueryCursor* Query1;
};

extern TFmdiagpost* Fmdiagpost;
