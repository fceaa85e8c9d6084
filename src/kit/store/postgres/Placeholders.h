#pragma once

#include <QByteArray>
#include <QString>

#include "kit/store/TableDesign.h"

// A statement as the windows write it made as the server reads it: its parameters ("?", ":price")
// numbered ("$1", "$2"), marks inside quoted texts and names, comments and "::" casts left alone; and
// the design's names in double quotes ("TKol-vo", "Tovar") in the server's lower case.
namespace kit::postgres {

struct Numbered {
    QByteArray sql;
    int parameters = 0;
    bool several = false;  // another statement follows a semicolon
};
Numbered numberParameters(const QString& sql, const QList<schema::Table>& design);

}  // namespace kit::postgres
