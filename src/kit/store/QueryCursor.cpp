#include "kit/store/QueryCursor.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/RowReader.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

int nextResultNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

QueryCursor::QueryCursor(QObject* parent, const QString& databaseName)
    : DataSet(parent), databaseName_(databaseName), resultTable_(u"kit_result_%1"_s.arg(nextResultNumber())) {}

QueryCursor::~QueryCursor() {
    // The result table lives in the connection's temporary store and goes with the cursor.
    if (isActive()) close();
}

void QueryCursor::setSql(const QStringList& lines) { sql_ = lines.join(u'\n'); }

void QueryCursor::readOnly() const { fail(u"результат запроса изменить нельзя"_s); }

// Names and declared types of the statement's columns, so that the result keeps the store's types.
QList<ColumnInfo> QueryCursor::resultColumns() {
    sqlite3* handle = db_->handle();
    if (!handle) fail(u"нет соединения с базой данных"_s);
    const QByteArray text = sql_.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        fail(u"ошибка в тексте запроса: %1"_s.arg(Database::engineText(QString::fromUtf8(sqlite3_errmsg(handle)))));
    const bool more = tail && !QByteArray(tail).trimmed().isEmpty();
    if (!stmt || more || sqlite3_stmt_readonly(stmt) == 0 || sqlite3_column_count(stmt) == 0) {
        sqlite3_finalize(stmt);
        fail(u"запрос должен быть одной командой выборки (SELECT)"_s);
    }
    paramCount_ = sqlite3_bind_parameter_count(stmt);
    if (paramCount_ > 1) {
        sqlite3_finalize(stmt);
        fail(u"у запроса может быть только один параметр"_s);
    }
    QList<ColumnInfo> columns;
    QStringList seen;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // A join may yield one name twice; the later column gets a suffix, as the engine does.
        for (int k = 1; seen.contains(name, Qt::CaseInsensitive); ++k)
            name = QString::fromUtf8(sqlite3_column_name(stmt, i)) + u'_' + QString::number(k);
        seen.append(name);
        columns.append(columnFromDeclaration(name, QString::fromUtf8(sqlite3_column_decltype(stmt, i))));
    }
    sqlite3_finalize(stmt);
    return columns;
}

// Opening checks the statement only; its result is made when it is first read and kept until the
// cursor closes, so that a cursor nothing reads costs no more than preparing its statement.
DataSet::Storage QueryCursor::openStorage() {
    db_ = &Database::byName(databaseName_);
    result_ = TableInfo{resultTable_, resultColumns(), {}, {}};
    auto reader = std::make_unique<RowReader>(*db_, result_, QList<int>{});
    reader->setDenseRowids(true);
    reader->setBeforeFirstRead([this] { makeResult(); });
    return {std::move(reader), &result_};
}

void QueryCursor::makeResult() {
    QStringList declarations;
    for (const ColumnInfo& c : result_.columns)
        declarations.append(sql::quoted(c.name) + u' ' + declarationOf(c.type, c.size));
    QSqlQuery q(db_->sql());
    if (!q.exec(u"DROP TABLE IF EXISTS temp.%1"_s.arg(resultTable_)) ||
        !q.exec(u"CREATE TEMP TABLE %1 (%2)"_s.arg(resultTable_, declarations.join(u", "_s))))
        fail(u"не удалось подготовить результат: %1"_s.arg(q.lastError().databaseText()));
    QSqlQuery fill(db_->sql());
    bool ok = fill.prepare(u"INSERT INTO temp.%1 "_s.arg(resultTable_) + sql_);
    if (ok && paramCount_ > 0) fill.bindValue(0, param_);
    if (!ok || !fill.exec()) {
        const QString text = fill.lastError().databaseText();
        fill = QSqlQuery();
        q.exec(u"DROP TABLE IF EXISTS temp.%1"_s.arg(resultTable_));
        fail(u"не удалось выполнить: %1"_s.arg(Database::engineText(text)));
    }
    resultMade_ = true;
}

void QueryCursor::closeStorage() {
    if (!db_ || !resultMade_) return;
    resultMade_ = false;
    QSqlQuery q(db_->sql());
    q.exec(u"DROP TABLE IF EXISTS temp.%1"_s.arg(resultTable_));
}

}  // namespace kit
