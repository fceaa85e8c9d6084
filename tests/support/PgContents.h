#pragma once

#include <QList>
#include <QStringList>

// What a server database holds, down to each row's version and every right given, one line per
// relation, trigger, function and type: any write, change of the schema or grant changes it.
QList<QStringList> contentsOf(const QString& uri);
