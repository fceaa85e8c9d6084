/*
 * Gives a test a store of its own, in a folder or on the test server, and points the engine
 * configuration and the alias at it while the object lives. The checking methods go through
 * rows(), which opens one connection on first use and keeps it until closeConnection(). The
 * methods that damage the store close that connection first.
 */
#include "support/TempStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Connection.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/postgres/PgConnection.h"
#include "support/PgServer.h"

using namespace Qt::StringLiterals;

namespace {

// A server database of the content, copied from a template its owner makes once, with the clerk's
// rights given as the admin tool gives them; its address as the clerk, or as its owner while it
// holds no tables yet.
QString serverDatabase(TempStore::Content content) {
    PgServer& server = PgServer::instance();
    if (content == TempStore::Content::None) return server.createDatabase();
    const bool demo = content == TempStore::Content::Demo;
    const QString name = demo ? u"demo"_s : u"empty"_s;
    // The template is filled once per program and content; each later store is a copy of it.
    server.makeTemplate(name, [&](const QString& uri) { data::createDatabase(uri, demo); });
    const QString owner = server.createDatabase(name);
    kit::postgres::grantRights(kit::engine(), owner, PgServer::kClerk, kit::postgres::Access::ReadWrite);
    return server.asRole(owner, PgServer::kClerk);
}

}  // namespace

TempStore::TempStore(Content content, bool onServer) : onServer_(onServer) {
    savedConfig_ = qgetenv("TARVELO_ENGINE_CONFIG");
    // Set before the alias is defined, so that the definition goes by the test's configuration and
    // not the user's.
    qputenv("TARVELO_ENGINE_CONFIG", configPath().toUtf8());
    data::useStore();
    QDir().mkpath(dir());
    location_ = onServer_ ? serverDatabase(content) : dir();
    kit::aliases::define(data::kAlias, location_);
    if (content != Content::None && !onServer_) data::createDatabase(location_, content == Content::Demo);
}

TempStore::~TempStore() {
    // Connections are closed while the store's own configuration still holds; only then does the
    // earlier one come back.
    checks_.reset();
    kit::Database::closeAll();
    qputenv("TARVELO_ENGINE_CONFIG", savedConfig_);
    data::useStore();
}

QString TempStore::dataFile() const { return QDir(dir()).filePath(data::kDatabaseFile); }

QList<QVariantList> TempStore::rows(const QString& sql, int columns, const QVariantList& binds) {
    QList<QVariantList> found;
    try {
        if (!checks_) {
            checks_ = kit::engine().connect(location_, {}, kit::OpenMode::Existing);
            checks_->startWriting();
        }
        auto statement = checks_->prepare(sql, kit::Rows::Few);
        for (int i = 0; i < binds.size(); ++i) statement->bind(i, binds[i]);
        while (statement->step()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c) row.append(statement->value(c));
            found.append(row);
        }
    } catch (const kit::DatabaseError& e) {
        // An error fails the test but does not stop it: the rows read so far are returned.
        ADD_FAILURE() << sql.toStdString() << ": " << e.text().toStdString();
    }
    return found;
}

QVariant TempStore::scalar(const QString& sql, const QVariantList& binds) {
    const QList<QVariantList> all = rows(sql, 1, binds);
    // No row gives a null QVariant, which count() turns into 0; after an error that 0 comes with a
    // recorded failure.
    return all.isEmpty() ? QVariant() : all.first().first();
}

int TempStore::count(const QString& table, const QString& condition, const QVariantList& binds) {
    static const QRegularExpression name(u"^\\w+$"_s);
    if (!name.match(table).hasMatch()) ADD_FAILURE() << "count of " << table.toStdString() << ": a table's name only";
    const QString where = condition.isEmpty() ? QString() : u" WHERE "_s + condition;
    return scalar(u"SELECT count(*) FROM "_s + table + where, binds).toInt();
}

// With no columns asked for, the statement is still stepped to its end, and that is what carries
// it out.
void TempStore::exec(const QString& sql, const QVariantList& binds) { rows(sql, 0, binds); }

void TempStore::closeConnection() { checks_.reset(); }

void TempStore::removeDataFile(InItsPlace then) {
    closeConnection();
    ASSERT_TRUE(QFile::remove(dataFile()));
    if (then == InItsPlace::Nothing) return;
    QFile log(dataFile() + u"-wal"_s);
    // ReadWrite makes the log if it is not there and keeps its content if it is.
    ASSERT_TRUE(log.open(QIODevice::ReadWrite));
    // A minute back, so that the log is older than the data file put beside it below.
    ASSERT_TRUE(log.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    log.close();
    QTemporaryDir other;
    data::createDatabase(other.path(), true);
    // QFile::copy does not overwrite, so it relies on the old file having been removed above.
    ASSERT_TRUE(QFile::copy(QDir(other.path()).filePath(data::kDatabaseFile), dataFile()));
}

void TempStore::killWriterAfter(const QString& sql) {
    closeConnection();
    QProcess shell;
    shell.start(u"sqlite3"_s, {dataFile()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    // The shell runs its input in order, so "written" comes out after the SQL has been worked
    // through. Its input stays open, which keeps it running with the database open.
    shell.write((sql + u";\n.print written\n"_s).toUtf8());
    QByteArray said;
    // Output may arrive in pieces, so it is gathered until the whole word is there.
    while (!(said += shell.readAllStandardOutput()).contains("written"))
        ASSERT_TRUE(shell.waitForReadyRead(20000)) << shell.readAllStandardError().toStdString();
    // A killed shell cannot close the database: an open transaction stays unfinished, and the log
    // is not folded into the data file.
    shell.kill();
    shell.waitForFinished(10000);
}
