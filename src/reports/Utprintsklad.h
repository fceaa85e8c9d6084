#pragma once

#include <QObject>

#include "kit/report/Report.h"
#include "kit/store/QueryCursor.h"

// The warehouse report layout. It is never shown: it holds the report component and its cursor.
class TFmprintsklad : public QObject {
    Q_OBJECT
public:
    TFmprintsklad();

    kit::QueryCursor* Query1;
    kit::Report* QuickRep1;
};

extern TFmprintsklad* Fmprintsklad;
