#pragma once

#include <QString>
#include <QStringList>
#include <optional>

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

// Throws DatabaseError, saying what is there and what to do, when the log or the log's index beside
// the file cannot be the file's own: the file is missing (they are a removed file's, and a file
// made or put there would take the log's pages for its own), or the file came to be after the log
// was last written. Looks at directory entries only.
void checkJournals(const QString& path);

// Throws DatabaseError when the file a connection has opened does not begin as a database; reads
// its first bytes through the connection and writes nothing.
void checkHeader(sqlite3* connection, const QString& path);

// Why a database file or its directory cannot be written, in words for the clerk; empty when both
// can be.
QString whyNotWritable(const QString& path);

// A connection that only reads the file and makes nothing beside it where it can help it; throws
// DatabaseError when the file does not open. Where the folder cannot be written the file is read
// as it lies (SQLite's immutable), or with the log beside it when that holds what the file does
// not. Briefly, to look at a file before anything else opens it, it is also read as it lies when
// nothing beside it holds other data and the process holds no connection to it (an immutable
// connection's close drops the process's locks on the file): so a file that is not the program's
// is left without a log the engine would make for it. At length, it is read with the engine's
// locks, as other programs may write meanwhile.
enum class Reading { Briefly, AtLength };
sqlite3* openForReading(const QString& path, Reading reading);

// What tells the file at a path from another put there in its place.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};
// None when nothing is at the path.
std::optional<Identity> identityOf(const QString& path);

}  // namespace kit::sqlite::datafile
