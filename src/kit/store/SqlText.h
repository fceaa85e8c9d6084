#pragma once

#include <QString>

// Names and fixed texts written into statements; a user's value is never one of them, it is bound.
namespace kit::sql {

// An identifier in double quotes, its own quotes doubled: "TKol-vo".
inline QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A text literal of the program's own in single quotes, its own quotes doubled.
inline QString literal(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace kit::sql
