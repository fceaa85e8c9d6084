#pragma once

#include <QObject>

#include "kit/store/TableCursor.h"

// The data module: its own connection "А" over the alias and three cursors that no window reads.
class TDM : public QObject {
    Q_OBJECT
public:
    TDM();

    kit::TableCursor* post;
    kit::TableCursor* tovar;
    kit::TableCursor* nakl;  // declared, never opened
};

extern TDM* DM;
