#pragma once

#include <QString>

#include "kit/store/DatabaseError.h"
#include "kit/store/TableDesign.h"

struct pg_conn;
struct pg_result;

// The server's error codes mapped to the kit's refusals, and its common errors put in Russian.
namespace kit::postgres {

// The code of the store's own rules when they refuse a change; the message is theirs.
inline constexpr char kRuleRefusal[] = "TV001";

// The refusal of a failed statement, its fields named as the design's tables write them; a result
// of none means the connection failed. The work that knows its table names it.
DatabaseError refusal(const QList<schema::Table>& design, const pg_conn* connection, const pg_result* result);

// The server's text of a failed statement, in Russian where it is a common one.
QString errorText(const pg_conn* connection, const pg_result* result);

}  // namespace kit::postgres
