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

// A statement without the semicolons that may close it, so that it can stand inside another.
inline QString withoutClosingSemicolons(QString sql) {
    sql = sql.trimmed();
    while (sql.endsWith(u';')) sql = sql.chopped(1).trimmed();
    return sql;
}

}  // namespace kit::sql
