#include "support/TempStore.h"

#include <gtest/gtest.h>

#include <QDir>

#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Connection.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"

using namespace Qt::StringLiterals;

TempStore::TempStore(Content content) {
    savedConfig_ = qgetenv("TARVELO_ENGINE_CONFIG");
    qputenv("TARVELO_ENGINE_CONFIG", configPath().toUtf8());
    data::useStore();
    QDir().mkpath(dir());
    kit::aliases::define(data::kAlias, dir());
    if (content != Content::None) data::createDatabase(dir(), content == Content::Demo);
}

TempStore::~TempStore() {
    checks_.reset();
    kit::Database::closeAll();
    qputenv("TARVELO_ENGINE_CONFIG", savedConfig_);
    data::useStore();
}

QList<QVariantList> TempStore::run(const QString& sql, int columns, const QVariantList& binds) {
    QList<QVariantList> rows;
    try {
        if (!checks_) checks_ = kit::engine().connect(dir(), {}, kit::OpenMode::Existing);
        auto statement = checks_->prepare(sql, u"(checks)"_s, kit::Rows::Few);
        for (int i = 0; i < binds.size(); ++i) statement->bind(i, binds[i]);
        while (statement->step()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c) row.append(statement->value(c));
            rows.append(row);
        }
    } catch (const kit::DatabaseError& e) {
        ADD_FAILURE() << sql.toStdString() << ": " << e.text().toStdString();
    }
    return rows;
}

QVariant TempStore::scalar(const QString& sql, const QVariantList& binds) {
    const QList<QVariantList> all = run(sql, 1, binds);
    return all.isEmpty() ? QVariant() : all.first().first();
}

void TempStore::exec(const QString& sql, const QVariantList& binds) { run(sql, 0, binds); }

QList<QVariantList> TempStore::rows(const QString& sql, int columns, const QVariantList& binds) {
    return run(sql, columns, binds);
}

void TempStore::closeConnection() { checks_.reset(); }
