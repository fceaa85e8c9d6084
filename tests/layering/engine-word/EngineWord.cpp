// A store source that writes an engine's word into a statement: the probe must find it.
#include <QString>

QString lastRows() { return QStringLiteral("SELECT * FROM t ORDER BY a NULLS FIRST, rowid DESC LIMIT 10"); }
