#include "support/TempStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"

using namespace Qt::StringLiterals;

TempStore::TempStore(Content content) {
    static int n = 0;
    connection_ = u"checks %1"_s.arg(++n);
    savedConfig_ = qgetenv("TARVELO_ENGINE_CONFIG");
    qputenv("TARVELO_ENGINE_CONFIG", configPath().toUtf8());
    data::useStore();
    QDir().mkpath(dir());
    kit::aliases::define(data::kAlias, dir());
    if (content != Content::None) data::createDatabase(dir(), content == Content::Demo);
}

TempStore::~TempStore() {
    QSqlDatabase::removeDatabase(connection_);
    kit::Database::closeAll();
    qputenv("TARVELO_ENGINE_CONFIG", savedConfig_);
    data::useStore();
}

static QSqlQuery run(const QString& connection, const QString& dir, const QString& sql, const QVariantList& binds) {
    QSqlDatabase db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection)
                                                         : QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    if (!db.isOpen()) {
        db.setDatabaseName(dir + u"/tarvelo.sqlite"_s);
        db.open();
    }
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
    if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

QVariant TempStore::scalar(const QString& sql, const QVariantList& binds) {
    QSqlQuery q = run(connection_, dir(), sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

void TempStore::closeConnection() { QSqlDatabase::removeDatabase(connection_); }

void TempStore::exec(const QString& sql, const QVariantList& binds) { run(connection_, dir(), sql, binds); }
