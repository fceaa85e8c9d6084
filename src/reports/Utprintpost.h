#pragma once

#include <QObject>

#include "kit/report/Report.h"
#include "kit/store/QueryCursor.h"

// The supplier-goods report layout. It is never shown: it holds the report component and its cursor.
class Tfmprintpost : public QObject {
    Q_OBJECT
public:
    Tfmprintpost();

    kit::QueryCursor* Query1;
    kit::Report* QuickRep1;
};

extern Tfmprintpost* fmprintpost;
