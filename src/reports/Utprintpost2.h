#pragma once

#include <QObject>

#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"

// The suppliers report layout. It is never shown: it holds the report component and its cursor.
class TFmprintpost2 : public QObject {
    Q_OBJECT
public:
    TFmprintpost2();

    kit::TableCursor* Table1;
    kit::Report* QuickRep2;
};

extern TFmprintpost2* Fmprintpost2;
