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

// The refusal of a failed statement, in Russian by the server's code, its own words at most a
// detail, its fields named as the design's tables write them; a result of none means the connection
// failed. `writing`: the statement was part of a write, which its failure leaves unwritten. The work
// that knows its table names it.
DatabaseError refusal(const QList<schema::Table>& design, const pg_conn* connection, const pg_result* result,
                      bool writing);

// The server's text of a failed statement in Russian, by its code; for a code without words of its
// own, its class's, and the server's words after them.
QString errorText(const pg_conn* connection, const pg_result* result);

}  // namespace kit::postgres
