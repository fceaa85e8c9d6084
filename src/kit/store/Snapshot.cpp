#include "kit/store/Snapshot.h"

#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/SqlText.h"
#include "kit/store/TableCursor.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

int nextResultNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

Snapshot::Snapshot(const DataSet& cursor, KeepGoing keepGoing) : keepGoing_(std::move(keepGoing)) {
    const auto* table = qobject_cast<const TableCursor*>(&cursor);
    const auto* query = qobject_cast<const QueryCursor*>(&cursor);
    if (!table && !query) throw DatabaseError(u"Набор данных не читается отдельно"_s);
    const QString name = table ? table->databaseName() : query->databaseName();
    db_ = Database::byName(name).openReader();
    resultTable_ = query ? u"kit_snapshot_%1"_s.arg(nextResultNumber()) : QString();
    table_ = table ? storeTableName(table->tableName()) : resultTable_;
    describe_ = table ? u"Таблица %1"_s.arg(table_) : u"Запрос"_s;
    if (keepGoing_) db_->setInterrupt(keepGoing_);
    if (query) prepareQuery(*query);
    const TableRead read = table ? readOf(*table) : TableRead();
    if (keepRows(table ? read.from + read.ascending : select_)) return;
    try {
        // The moment is that of the first read, which follows; the result goes with the connection.
        db_->begin(TransactionKind::Read, table_);
    } catch (const DatabaseError& e) {
        fail(u"не удалось начать чтение: %1"_s.arg(e.detail()));
    }
    if (table)
        openTable(read);
    else
        openQuery();
}

// A server takes the moment's rows into a result of its own at once, so that no transaction stays
// open on it while the clerk looks at them; they are read as a query's result is.
bool Snapshot::keepRows(const QString& select) {
    const QString result = resultTable_.isEmpty() ? u"kit_snapshot_%1"_s.arg(nextResultNumber()) : resultTable_;
    std::optional<int> kept;
    try {
        kept = db_->keepRows(result, columns_, select, paramCount_ > 0 ? std::optional(param_) : std::nullopt);
    } catch (const DatabaseError& e) {
        fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
    }
    if (!kept) return false;
    resultTable_ = result;
    count_ = made_ = *kept;
    readResult_ = prepare(resultReading());
    return true;
}

// The statements go before their connection; ending the transaction lets writers checkpoint past
// this moment.
Snapshot::~Snapshot() {
    forward_.reset();
    backward_.reset();
    making_.reset();
    store_.reset();
    readResult_.reset();
    db_->rollback();
}

void Snapshot::fail(const QString& what) const { throw DatabaseError(u"%1: %2"_s.arg(describe_, what)); }

int Snapshot::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::unique_ptr<Statement> Snapshot::prepare(const QString& sql, Rows rows) {
    try {
        return db_->prepare(sql, table_, rows);
    } catch (const DatabaseError& e) {
        fail(e.detail());
    }
}

QVariantList Snapshot::rowOf(const Statement& stmt) const {
    QVariantList row;
    row.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c) row.append(stmt.value(c));
    return row;
}

QList<QVariantList> Snapshot::rows(int first, int n) {
    if (first < 0 || n <= 0 || first >= count_) return {};
    n = std::min(n, count_ - first);
    return !resultTable_.isEmpty() ? resultRows(first, n) : tableRows(first, n);
}

// --- a table --------------------------------------------------------------------------------

Snapshot::TableRead Snapshot::readOf(const TableCursor& table) {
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
        asc.append(sql::quoted(columns_[c].name) + u" NULLS FIRST"_s);
        desc.append(sql::quoted(columns_[c].name) + u" DESC NULLS LAST"_s);
    }
    asc.append(u"rowid"_s);
    desc.append(u"rowid DESC"_s);
    return {u"SELECT %1 FROM %2 ORDER BY "_s.arg(names.join(u", "_s), sql::quoted(info.name)), asc.join(u", "_s),
            desc.join(u", "_s), info.name};
}

void Snapshot::openTable(const TableRead& read) {
    forward_ = prepare(read.from + read.ascending + u" LIMIT ? OFFSET ?"_s, Rows::Many);
    backward_ = prepare(read.from + read.descending + u" LIMIT ? OFFSET ?"_s);

    auto counting = prepare(u"SELECT count(*) FROM %1"_s.arg(sql::quoted(read.table)));
    count_ = counting->step() ? counting->value(0).toInt() : 0;
}

QList<QVariantList> Snapshot::tableRows(int first, int n) {
    QList<QVariantList> out;
    out.reserve(n);
    const int fromEnd = count_ - (first + n);
    const int skip = forwardNext_ >= 0 && first >= forwardNext_ ? first - forwardNext_ : first;
    if (fromEnd < skip) {
        // Nearer the end: read backwards from it and turn the rows round.
        backward_->reset();
        backward_->bind(0, n);
        backward_->bind(1, fromEnd);
        while (backward_->step()) out.prepend(rowOf(*backward_));
        backward_->reset();
    } else {
        if (forwardNext_ < 0 || first < forwardNext_) {
            forward_->reset();
            forward_->bind(0, count_ - first);
            forward_->bind(1, first);
            forwardNext_ = first;
        }
        while (out.size() < n && forward_->step())
            if (forwardNext_++ >= first) out.append(rowOf(*forward_));
    }
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

// --- a query --------------------------------------------------------------------------------

// The result's table is made before the moment is fixed: a read cannot make tables everywhere.
void Snapshot::prepareQuery(const QueryCursor& query) {
    param_ = query.param();
    QueryShape shape;
    try {
        shape = db_->shapeOf(query.sql());
    } catch (const DatabaseError& e) {
        fail(e.detail());
    }
    paramCount_ = shape.parameters;
    select_ = shape.select;
    columns_ = distinctNames(shape.columns);
    try {
        db_->run(db_->createResultTable(resultTable_, columns_), table_);
    } catch (const DatabaseError& e) {
        fail(u"не удалось подготовить результат: %1"_s.arg(e.detail()));
    }
}

void Snapshot::openQuery() {
    making_ = prepare(select_, Rows::Many);
    if (paramCount_ > 0) making_->bind(0, param_);

    // The count comes first and cheaply; the result itself is made as far as it is read.
    QString statement = select_.trimmed();
    while (statement.endsWith(u';')) statement = statement.chopped(1).trimmed();
    auto counting = prepare(u"SELECT count(*) FROM (\n%1\n) AS counted"_s.arg(statement));
    if (paramCount_ > 0) counting->bind(0, param_);
    try {
        count_ = counting->step() ? counting->value(0).toInt() : 0;
    } catch (const DatabaseError& e) {
        fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
    }

    QStringList names, marks{u"?"_s};
    for (const ColumnInfo& c : columns_) {
        names.append(sql::quoted(c.name));
        marks.append(u"?"_s);
    }
    store_ = prepare(u"INSERT INTO %1 (rowid, %2) VALUES (%3)"_s.arg(sql::quoted(resultTable_), names.join(u", "_s),
                                                                     marks.join(u", "_s)));
    readResult_ = prepare(resultReading());
}

QString Snapshot::resultReading() const {
    QStringList names;
    for (const ColumnInfo& c : columns_) names.append(sql::quoted(c.name));
    return u"SELECT %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT ?"_s.arg(names.join(u", "_s),
                                                                             sql::quoted(resultTable_));
}

void Snapshot::makeUpTo(int rows) {
    while (making_ && made_ < rows) {
        bool more;
        try {
            more = making_->step();
        } catch (const DatabaseError& e) {
            fail(u"не удалось выполнить: %1"_s.arg(e.detail()));
        }
        if (!more) {
            making_.reset();
            break;
        }
        store_->reset();
        store_->bind(0, made_ + 1);
        for (int c = 0; c < columns_.size(); ++c) store_->bind(c + 1, making_->value(c));
        try {
            store_->step();
        } catch (const DatabaseError& e) {
            fail(u"не удалось сохранить результат: %1"_s.arg(e.detail()));
        }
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
    readResult_->reset();
    readResult_->bind(0, first);
    readResult_->bind(1, n);
    while (readResult_->step()) out.append(rowOf(*readResult_));
    readResult_->reset();
    if (out.size() != n) fail(u"прочитано записей меньше, чем насчитано"_s);
    return out;
}

}  // namespace kit
