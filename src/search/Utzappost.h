#pragma once

#include "kit/store/QueryCursor.h"
#include "kit/ui/Form.h"

// The supplier-goods query window: goods with their suppliers, of one price or one surname.
// Its controls come with the window's own behaviour; for now it holds its cursors.
class TFmzappost : public kit::ui::Form {
    Q_OBJECT
public:
    TFmzappost();

    kit::QueryCursor* Query1;
};

extern TFmzappost* Fmzappost;
