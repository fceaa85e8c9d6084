#pragma once

#include <QList>
#include <QStringList>

// What a server database holds in its public schema, down to each row's version and every right
// given, one line per relation, constraint, trigger, function and type, with the rights on the
// schema and the database: any write, change of the schema or grant changes it. Read as the
// superuser, whichever role the URI names.
QList<QStringList> contentsOf(const QString& uri);
