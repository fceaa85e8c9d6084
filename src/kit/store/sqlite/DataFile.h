#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// A data directory's database file, looked at before anything writes to it: the program must never
// create or convert what is not its database. While a connection to the file is open nothing else
// in the process may open it (closing any descriptor of a file drops every lock the process holds on
// it), so its bytes are read through the connection's own.
namespace kit::sqlite::datafile {

// The file and what the engine keeps beside it in its folder: the journal, the log and the log's
// index. A bare name gives bare names.
QStringList filesOf(const QString& dataFile);

// Throws DatabaseError, saying what is wrong, when the file is missing, unreadable or empty; looks
// at the directory entry only.
void checkPresent(const QString& path);

// Throws DatabaseError when the file a connection has opened does not begin as a database; reads
// its first bytes through the connection and writes nothing.
void checkHeader(sqlite3* connection, const QString& path);

// Why a database file or its directory cannot be written, in words for the clerk; empty when both
// can be.
QString whyNotWritable(const QString& path);

}  // namespace kit::sqlite::datafile
