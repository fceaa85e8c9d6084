#pragma once

#include <QObject>

#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"

// The buyers report layout. It is never shown: it holds the report component and its cursor.
class TFmprintpok : public QObject {
    Q_OBJECT
public:
    TFmprintpok();

    kit::TableCursor* Table1;
    kit::Report* QuickRep1;
};

extern TFmprintpok* Fmprintpok;
