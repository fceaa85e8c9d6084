#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "support/Printing.h"

namespace kit {
class Connection;
}

// A data directory of its own in a temporary folder, made by the same code as `tarvelo-db create`,
// with an engine configuration whose alias TARVELO names it. Checks read the data through a
// connection of their own, so they see what is stored.
class TempStore {
public:
    enum class Content { Empty, Demo, None };
    explicit TempStore(Content content = Content::Demo);
    ~TempStore();

    QString dir() const { return dir_.path() + QStringLiteral("/data"); }
    QString configPath() const { return dir_.path() + QStringLiteral("/engine.ini"); }

    QVariant scalar(const QString& sql, const QVariantList& binds = {});
    int count(const QString& table) { return scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    void exec(const QString& sql, const QVariantList& binds = {});
    // Every row of a statement, its first columns.
    QList<QVariantList> rows(const QString& sql, int columns, const QVariantList& binds = {});
    // The checks' connection closes; the next check opens it again.
    void closeConnection();

private:
    QList<QVariantList> run(const QString& sql, int columns, const QVariantList& binds);

    QTemporaryDir dir_;
    std::unique_ptr<kit::Connection> checks_;
    QByteArray savedConfig_;
};
