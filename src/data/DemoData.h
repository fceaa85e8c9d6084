#pragma once

namespace kit {
class Database;
}

namespace data {

// Fills the five empty tables with a realistic Russian office data set, inside the caller's
// transaction. Throws kit::DatabaseError with the store's refusal if an insert fails.
void fillDemoData(kit::Database& db);

}  // namespace data
