#include "kit/store/Snapshot.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/SqlText.h"
#include "kit/store/TableCursor.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

sqlite3* handleOf(QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

int nextResultNumber() {
    static int n = 0;
    return ++n;
}

QString errorText(sqlite3* handle) { return Database::engineText(QString::fromUtf8(sqlite3_errmsg(handle))); }

}  // namespace

Snapshot::Snapshot(const DataSet& cursor, KeepGoing keepGoing) : keepGoing_(std::move(keepGoing)) {
    const auto* table = qobject_cast<const TableCursor*>(&cursor);
    const auto* query = qobject_cast<const QueryCursor*>(&cursor);
    if (!table && !query) throw DatabaseError(u"Набор данных не читается отдельно"_s);
    const QString name = table ? table->databaseName() : query->databaseName();
    db_ = Database::byName(name).openReader();
    handle_ = handleOf(db_->sql());
    describe_ = table ? u"Таблица %1"_s.arg(storeTableName(table->tableName())) : u"Запрос"_s;
    if (!handle_) fail(u"нет соединения с базой данных"_s);
    if (keepGoing_)
        sqlite3_progress_handler(
            handle_, 20000, [](void* self) { return static_cast<Snapshot*>(self)->keepGoing_() ? 0 : 1; }, this);
    // The moment is fixed by the first read inside the transaction, here and now.
    if (sqlite3_exec(handle_, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(u"не удалось начать чтение: %1"_s.arg(errorText(handle_)));
    try {
        if (table)
            openTable(*table);
        else
            openQuery(*query);
    } catch (...) {
        release();
        throw;
    }
}

Snapshot::~Snapshot() { release(); }

void Snapshot::release() {
    if (handle_ && keepGoing_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    for (sqlite3_stmt** s : {&forward_, &backward_, &making_, &store_, &readResult_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // The temporary result goes with the connection; ending the transaction lets writers
    // checkpoint past this moment.
    if (handle_) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    handle_ = nullptr;
    db_.reset();
}

void Snapshot::fail(const QString& what) const { throw DatabaseError(u"%1: %2"_s.arg(describe_, what)); }

int Snapshot::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

sqlite3_stmt* Snapshot::prepare(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        fail(errorText(handle_));
    }
    return stmt;
}

QVariantList Snapshot::rowOf(sqlite3_stmt* stmt) const {
    QVariantList row;
    row.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.append(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.append(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row.append(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row.append(QVariant());
        }
    }
    return row;
}

QList<QVariantList> Snapshot::rows(int first, int n) {
    if (first < 0 || n <= 0 || first >= count_) return {};
    n = std::min(n, count_ - first);
    return !resultTable_.isEmpty() ? resultRows(first, n) : tableRows(first, n);
}

// --- a table --------------------------------------------------------------------------------

void Snapshot::openTable(const DataSet& cursor) {
    const auto& table = static_cast<const TableCursor&>(cursor);
    const TableInfo& info = db_->table(table.tableName());
    columns_ = info.columns;
    QList<int> order = info.primaryKey;
    if (!table.indexName().isEmpty()) {
        const IndexInfo* index = info.index(table.indexName());
        if (!index) fail(u"индекс %1 не найден"_s.arg(table.indexName()));
        order = index->columns;
    } else if (!table.indexFieldNames().isEmpty()) {
        const int column = info.columnIndex(table.indexFieldNames());
        auto byField = column < 0 ? std::nullopt : info.orderStartingWith(column);
        if (!byField) fail(u"нет индекса по полю %1"_s.arg(table.indexFieldNames()));
        order = *byField;
    }
    QStringList names, asc, desc;
    for (const ColumnInfo& c : columns_) names.append(sql::quoted(c.name));
    for (int c : order) {
        asc.append(sql::quoted(columns_[c].name));
        desc.append(sql::quoted(columns_[c].name) + u" DESC"_s);
    }
    asc.append(u"rowid"_s);
    desc.append(u"rowid DESC"_s);
    const QString from = u"SELECT %1 FROM %2 ORDER BY "_s.arg(names.join(u", "_s), sql::quoted(info.name));
    forward_ = prepare(from + asc.join(u", "_s) + u" LIMIT -1 OFFSET ?"_s);
    backward_ = prepare(from + desc.join(u", "_s) + u" LIMIT ? OFFSET ?"_s);

    sqlite3_stmt* counting = prepare(u"SELECT count(*) FROM %1"_s.arg(sql::quoted(info.name)));
    const int rc = sqlite3_step(counting);
    count_ = rc == SQLITE_ROW ? int(sqlite3_column_int64(counting, 0)) : 0;
    sqlite3_finalize(counting);
    if (rc != SQLITE_ROW) fail(errorText(handle_));
}

QList<QVariantList> Snapshot::tableRows(int first, int n) {
    QList<QVariantList> out;
    out.reserve(n);
    const int fromEnd = count_ - (first + n);
    const int skip = forwardNext_ >= 0 && first >= forwardNext_ ? first - forwardNext_ : first;
    if (fromEnd < skip) {
        // Nearer the end: read backwards from it and turn the rows round.
        sqlite3_reset(backward_);
        sqlite3_bind_int(backward_, 1, n);
        sqlite3_bind_int(backward_, 2, fromEnd);
        for (int rc; (rc = sqlite3_step(backward_)) != SQLITE_DONE;) {
            if (rc != SQLITE_ROW) fail(errorText(handle_));
            out.prepend(rowOf(backward_));
        }
        sqlite3_reset(backward_);
    } else {
        if (forwardNext_ < 0 || first < forwardNext_) {
            sqlite3_reset(forward_);
            sqlite3_bind_int(forward_, 1, first);
            forwardNext_ = first;
        }
        while (out.size() < n) {
            const int rc = sqlite3_step(forward_);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(errorText(handle_));
            if (forwardNext_++ >= first) out.append(rowOf(forward_));
        }
    }
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

// --- a query --------------------------------------------------------------------------------

void Snapshot::bindParam(sqlite3_stmt* stmt) {
    if (sqlite3_bind_parameter_count(stmt) == 0) return;
    const QVariant& v = param_;
    if (v.isNull()) {
        sqlite3_bind_null(stmt, 1);
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(stmt, 1, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, 1, v.toDouble());
    } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

void Snapshot::openQuery(const DataSet& cursor) {
    const auto& query = static_cast<const QueryCursor&>(cursor);
    param_ = query.param();
    making_ = prepare(query.sql());
    if (sqlite3_stmt_readonly(making_) == 0 || sqlite3_column_count(making_) == 0)
        fail(u"запрос должен быть одной командой выборки (SELECT)"_s);
    bindParam(making_);
    QStringList seen, declarations;
    for (int i = 0; i < sqlite3_column_count(making_); ++i) {
        const QString base = QString::fromUtf8(sqlite3_column_name(making_, i));
        QString name = base;
        // A join may yield one name twice; the later column gets a suffix, as the cursor's own does.
        for (int k = 1; seen.contains(name, Qt::CaseInsensitive); ++k) name = base + u'_' + QString::number(k);
        seen.append(name);
        columns_.append(columnFromDeclaration(name, QString::fromUtf8(sqlite3_column_decltype(making_, i))));
        declarations.append(sql::quoted(name) + u' ' + declarationOf(columns_.last().type, columns_.last().size));
    }

    // The count comes first and cheaply; the result itself is made as far as it is read.
    QString statement = query.sql().trimmed();
    while (statement.endsWith(u';')) statement = statement.chopped(1).trimmed();
    sqlite3_stmt* counting = prepare(u"SELECT count(*) FROM (\n%1\n)"_s.arg(statement));
    bindParam(counting);
    const int rc = sqlite3_step(counting);
    count_ = rc == SQLITE_ROW ? int(sqlite3_column_int64(counting, 0)) : 0;
    sqlite3_finalize(counting);
    if (rc != SQLITE_ROW) fail(u"не удалось выполнить: %1"_s.arg(errorText(handle_)));

    resultTable_ = u"kit_snapshot_%1"_s.arg(nextResultNumber());
    sqlite3_stmt* create = prepare(u"CREATE TEMP TABLE %1 (%2)"_s.arg(resultTable_, declarations.join(u", "_s)));
    const bool created = sqlite3_step(create) == SQLITE_DONE;
    sqlite3_finalize(create);
    if (!created) fail(u"не удалось подготовить результат: %1"_s.arg(errorText(handle_)));
    QStringList marks;
    for (int i = 0; i <= columns_.size(); ++i) marks.append(u"?"_s);
    QStringList quotedNames;
    for (const QString& n : seen) quotedNames.append(sql::quoted(n));
    store_ = prepare(u"INSERT INTO temp.%1 (rowid, %2) VALUES (%3)"_s.arg(resultTable_, quotedNames.join(u", "_s),
                                                                          marks.join(u", "_s)));
    readResult_ = prepare(u"SELECT %1 FROM temp.%2 WHERE rowid > ? ORDER BY rowid LIMIT ?"_s.arg(
        quotedNames.join(u", "_s), resultTable_));
}

void Snapshot::makeUpTo(int rows) {
    while (making_ && made_ < rows) {
        const int rc = sqlite3_step(making_);
        if (rc == SQLITE_DONE) {
            sqlite3_finalize(making_);
            making_ = nullptr;
            break;
        }
        if (rc != SQLITE_ROW) fail(u"не удалось выполнить: %1"_s.arg(errorText(handle_)));
        sqlite3_bind_int64(store_, 1, made_ + 1);
        for (int c = 0; c < columns_.size(); ++c) sqlite3_bind_value(store_, c + 2, sqlite3_column_value(making_, c));
        if (sqlite3_step(store_) != SQLITE_DONE) {
            const QString text = errorText(handle_);
            sqlite3_reset(store_);
            fail(u"не удалось сохранить результат: %1"_s.arg(text));
        }
        sqlite3_reset(store_);
        ++made_;
    }
    // The result of one moment has as many rows as were counted in it.
    if (!making_ && made_ != count_) fail(u"результат запроса не совпал с подсчётом"_s);
}

bool Snapshot::makeMore(int n) {
    if (!making_) return false;
    makeUpTo(made_ + n);
    return making_ != nullptr;
}

QList<QVariantList> Snapshot::resultRows(int first, int n) {
    makeUpTo(first + n);
    QList<QVariantList> out;
    out.reserve(n);
    sqlite3_reset(readResult_);
    sqlite3_bind_int64(readResult_, 1, first);
    sqlite3_bind_int(readResult_, 2, n);
    for (int rc; (rc = sqlite3_step(readResult_)) != SQLITE_DONE;) {
        if (rc != SQLITE_ROW) fail(errorText(handle_));
        out.append(rowOf(readResult_));
    }
    sqlite3_reset(readResult_);
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

}  // namespace kit
