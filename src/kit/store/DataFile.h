#pragma once

#include <QString>

// A data directory's database file, looked at before anything opens it for writing: the program
// must never create or convert what is not its database.
namespace kit::datafile {

// Throws DatabaseError, saying what is wrong, when the file is missing, unreadable, empty or not a
// database; reads its first bytes only and writes nothing.
void check(const QString& path);

// Why a database file or its directory cannot be written, in words for the clerk; empty when both
// can be.
QString whyNotWritable(const QString& path);

}  // namespace kit::datafile
