#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "support/Printing.h"

// A data directory of its own in a temporary folder, made by the same code as `tarvelo-db create`,
// with an engine configuration whose alias TARVELO names it. Checks read the file through a
// connection of their own, so they see what is on disk.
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
    // The checks' connection closes; the next check opens it again.
    void closeConnection();

private:
    QTemporaryDir dir_;
    QString connection_;
    QByteArray savedConfig_;
};
