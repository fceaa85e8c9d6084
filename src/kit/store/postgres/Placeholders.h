#pragma once

#include <QByteArray>
#include <QString>

// The parameters of a statement as the windows write them ("?", ":price") numbered as the server
// reads them ("$1", "$2"): marks inside quoted texts and names, comments and "::" casts are left
// alone.
namespace kit::postgres {

struct Numbered {
    QByteArray sql;
    int parameters = 0;
    bool several = false;  // another statement follows a semicolon
};
Numbered numberParameters(const QString& sql);

}  // namespace kit::postgres
