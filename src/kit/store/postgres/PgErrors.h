#pragma once

#include <QString>

#include "kit/store/DatabaseError.h"

struct pg_conn;
struct pg_result;

// The server's error codes mapped to the kit's refusals, and its common errors put in Russian.
namespace kit::postgres {

// The code of the store's own rules when they refuse a change; the message is theirs.
inline constexpr char kRuleRefusal[] = "TV001";

// The refusal of a failed statement about a table; a result of none means the connection failed.
DatabaseError refusal(const pg_conn* connection, const pg_result* result, const QString& table);

// The server's text of a failed statement, in Russian where it is a common one.
QString errorText(const pg_conn* connection, const pg_result* result);

// A table's or column's name as the program's design writes it ("TKol-vo" for tkol-vo).
QString designName(const QString& table, const QString& column = {});

}  // namespace kit::postgres
