#pragma once

#include <QObject>

#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"

// The goods report layout. It is never shown: it holds the report component and its cursor.
class Tfmprinttovar : public QObject {
    Q_OBJECT
public:
    Tfmprinttovar();

    kit::TableCursor* Table1;
    kit::Report* QuickRep1;
};

extern Tfmprinttovar* fmprinttovar;
