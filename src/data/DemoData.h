#pragma once

class QSqlDatabase;

namespace data {

// Fills the five empty tables with a realistic Russian office data set, inside the caller's
// transaction. Throws std::runtime_error with the database's text if an insert fails.
void fillDemoData(QSqlDatabase& db);

}  // namespace data
