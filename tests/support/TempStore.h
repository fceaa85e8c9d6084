#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "support/Printing.h"

namespace kit {
class Connection;
}

// A store of its own, made by the same code as `tarvelo-db create`, with an engine configuration
// whose alias TARVELO names it: a data directory in a temporary folder, or, in a test program of the
// office server, a fresh database on the program's own test server.
// Checks read the data through a connection of their own, so they see what is stored; they write the
// store's names as its design does, in double quotes too, on either engine.
// Whether the test program's stores are on the server, known as it is built (its tables of cases
// are made before any test runs).
#ifdef STORE_ON_SERVER
inline constexpr bool kStoresOnServer = true;
#else
inline constexpr bool kStoresOnServer = false;
#endif

class TempStore {
public:
    enum class Content { Empty, Demo, None };
    explicit TempStore(Content content = Content::Demo, bool onServer = kStoresOnServer);
    ~TempStore();

    // Where the store is: the data directory, or the server database's address as a clerk's role
    // (as its owner while it holds no tables).
    QString location() const { return location_; }
    QString dir() const { return dir_.path() + QStringLiteral("/data"); }
    QString configPath() const { return dir_.path() + QStringLiteral("/engine.ini"); }
    // The data file in the data directory.
    QString dataFile() const;

    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    // The rows of a table, or those that meet a condition, with its values bound.
    int count(const QString& table, const QString& condition = {}, const QVariantList& binds = {});
    void exec(const QString& sql, const QVariantList& binds = {});
    // Every row of a statement, its first columns.
    QList<QVariantList> rows(const QString& sql, int columns, const QVariantList& binds = {});
    // The checks' connection closes; the next check opens it again.
    void closeConnection();
    // Another program (the engine's shell) runs the statements on the data file and is killed before
    // it closes the file: the log and its index stay beside the file, holding what it committed.
    void killWriterAfter(const QString& sql);
    // The data file goes and what is beside it stays; with AnotherOffice another office's file then
    // takes its place, as if put there a minute after the log was last written.
    enum class InItsPlace { Nothing, AnotherOffice };
    void removeDataFile(InItsPlace then);

private:
    QTemporaryDir dir_;
    bool onServer_;
    QString location_;
    std::unique_ptr<kit::Connection> checks_;
    QByteArray savedConfig_;
};
