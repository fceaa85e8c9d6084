#pragma once

#include "support/PlainReads.h"

namespace bench {

// The plain reads with the SQLite C API on the office's data file; a writer opens it as the program
// does (write-ahead log, every commit synced).
std::unique_ptr<PlainReads> sqliteReads(const QByteArray& path, Access access);

}  // namespace bench
