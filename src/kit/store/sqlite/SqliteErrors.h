#pragma once

#include <QString>

#include "kit/store/DatabaseError.h"

struct sqlite3;

// The engine's result codes mapped to the kit's refusals, and its common English texts to Russian.
namespace kit::sqlite {

// The refusal of a failed call on a connection; the work that knows its table names it.
DatabaseError refusal(sqlite3* handle, int rc);

// Why a database file could not be opened or read when the connection was made, in the clerk's
// words: locked, damaged, or the engine's own text.
DatabaseError openRefusal(sqlite3* handle, int rc, const QString& path);

// The engine's text of the connection's last failure, in Russian where it is a common one.
QString errorText(sqlite3* handle);

// Why the system refused the connection's last read or write, in the clerk's words; the engine's
// text when the system refused nothing.
QString systemCauseOf(sqlite3* handle, const QString& engineText);

}  // namespace kit::sqlite
