#pragma once

#include <memory>

#include "kit/store/Connection.h"

namespace kit::sqlite {

// A private temporary database of the program's own, which no other connection sees and which goes
// when the connection closes (SQLite's database of an empty name: in memory, put on disk in the
// temporary folder as it grows). It holds what another engine's connection cannot keep itself: a
// query's result while a server's standby serves, which can make no table.
std::unique_ptr<Connection> scratch();

}  // namespace kit::sqlite
