#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "kit/store/Catalog.h"
#include "kit/store/Statement.h"

class QSqlError;
struct sqlite3;

namespace kit {

// A connection to the database file of one data directory. The alias connection is made by the
// first cursor that names the alias and is shared by all of them; named connections stand apart.
class Database {
public:
    // The connection for a database name: a named connection when one is defined, else an alias.
    // Throws DatabaseError when the alias is undefined or its directory or database file is missing.
    static Database& byName(const QString& name);
    // Defines a named connection over an alias and opens it at once.
    static Database& openNamed(const QString& name, const QString& alias);
    // Opens the database file of a directory directly (the admin tool); creates it if asked.
    static std::unique_ptr<Database> openDirectory(const QString& directory, bool create);
    // Closes every shared connection (at the program's end, and between tests).
    static void closeAll();
    // A second connection to this one's file, for reads that must see one moment apart from what
    // this connection writes meanwhile. The file was checked when this one opened: the reader
    // takes its catalog and checks nothing again.
    std::unique_ptr<Database> openReader() const;

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QSqlDatabase& sql() { return db_; }
    // The engine's own handle of the connection, for reads that go straight to it.
    sqlite3* handle();
    // A statement of this connection prepared at its first use and kept, reset, for the next.
    // Throws DatabaseError about the table when it does not prepare.
    Statement& prepared(const QString& sql, const QString& table);
    const QString& directory() const { return directory_; }

    // The description of a table named with or without ".DB", in any letter case.
    const TableInfo& table(const QString& name);

    // Runs a change as one transaction that is on disk when it returns; on any failure nothing
    // is written and the store's refusal is raised as a DatabaseError about the table.
    void write(const QString& table, const std::function<void()>& change);
    // A DatabaseError for a failed statement, in words that say which table and what failed.
    [[noreturn]] static void fail(const QSqlError& error, const QString& table);
    // The engine's own text of a failed statement, in Russian where it is a common one.
    static QString engineText(const QString& text);

    // Changes to a table by any writer, so that cursors over it know when their rows are stale; a
    // commit to another table leaves it as it was.
    quint64 version(const QString& table);

    // The change ledger's row of a table: its changes and its rows, exact and read in one lookup.
    // None for a table the ledger does not keep.
    struct Ledger {
        quint64 changes = 0;
        int rows = 0;
    };
    const Ledger* ledger(const QString& table);

private:
    Database(const QString& connectionName, const QString& directory, bool create);
    Database(const QString& connectionName, const Database& source);
    void connect(const QString& path);
    void touch(const QString& table);
    void checkTables();
    void addMissingRules();
    // Closes the half-made connection and throws the reason, in the clerk's words.
    [[noreturn]] void refuseOpen(const QSqlError& error);
    [[noreturn]] void refuseOpen(const QString& text);

    QString connectionName_;
    QString directory_;
    QSqlDatabase db_;
    QHash<QString, TableInfo> tables_;
    QHash<QString, Ledger> ledger_;  // by table name in upper case
    quint64 ledgerDataVersion_ = 0;
    std::map<QString, std::unique_ptr<Statement>> statements_;  // by their text
    bool ledgerStale_ = true;
};

}  // namespace kit
