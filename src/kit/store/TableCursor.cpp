#include "kit/store/TableCursor.h"

#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/RowReader.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

// Hears the master's moves and changes of its link field.
class TableCursor::MasterLink : public DataSetObserver {
public:
    explicit MasterLink(TableCursor& detail) : detail_(detail) {}
    void dataEventComing(DataEvent event, Field* field) override {
        if (detail_.isActive() && follows(event, field)) detail_.followAhead();
    }
    void dataEvent(DataEvent event, Field* field) override {
        if (detail_.isActive() && follows(event, field)) detail_.follow();
    }
    void moveReads(const KeysetQuery::Read& read) override {
        if (detail_.isActive()) detail_.followLinked(read);
    }

private:
    bool follows(DataEvent event, Field* field) const {
        const bool linkChanged = event == DataEvent::FieldChange &&
                                 (!field || field->fieldName().compare(detail_.masterField_, Qt::CaseInsensitive) == 0);
        return event == DataEvent::DataSetChange || event == DataEvent::RecordChange || linkChanged;
    }

    // The cursor owns this object through masterLink_, so the reference lives long enough.
    TableCursor& detail_;
};

TableCursor::TableCursor(QObject* parent, const QString& tableName, const QString& databaseName)
    : DataSet(parent), tableName_(tableName), databaseName_(databaseName) {}

// The master must forget the observer before masterLink_ is destroyed with the members, or its
// next event would reach a dead object.
TableCursor::~TableCursor() {
    if (master_) {
        master_->detach(masterLink_.get());
        master_->removeDetail(this);
    }
}

// Belongs before opening: openStorage() is where the link column is chosen and the reader gets its
// first value.
void TableCursor::setMaster(DataSet* master, const QString& masterField) {
    master_ = master;
    masterField_ = masterField;
    masterLink_ = std::make_unique<MasterLink>(*this);
    master_->attach(masterLink_.get());
    master_->addDetail(this);
}

QString TableCursor::describe() const { return u"Таблица %1"_s.arg(storeTableName(tableName_)); }

// The primary key's order, a named index's or that of an index led by the index field.
QList<int> TableCursor::orderIn(const TableInfo& table) const {
    if (!indexName_.isEmpty()) {
        const IndexInfo* index = table.index(indexName_);
        if (!index) fail(u"индекс %1 не найден"_s.arg(indexName_));
        return index->columns;
    }
    if (!indexField_.isEmpty()) {
        const int column = table.columnIndex(indexField_);
        if (column < 0) fail(u"поле %1 не найдено"_s.arg(indexField_));
        auto byField = table.orderStartingWith(column);
        if (!byField) fail(u"нет индекса по полю %1"_s.arg(indexField_));
        return *byField;
    }
    return table.primaryKey;
}

ReadPlan TableCursor::readPlan() const {
    ReadPlan plan;
    plan.database = databaseName_;
    plan.describe = describe();
    plan.table = Database::byName(databaseName_).table(tableName_);
    plan.order = orderIn(plan.table);
    return plan;
}

DataSet::Storage TableCursor::openStorage() {
    db_ = &Database::byName(databaseName_);
    table_ = &db_->table(tableName_);
    const QList<int> order = orderIn(*table_);
    auto reader = std::make_unique<RowReader>(*db_, *table_, order);
    if (master_) {
        if (order.isEmpty()) fail(u"для связи с главной таблицей нужен индекс"_s);
        linkColumn_ = order.first();
        // Opened on the master's record: its own rows, as a follow of it would read them.
        followedValue_ = masterValue();
        followedRecord_ = masterRecord();
        reader->setLinkValue(*followedValue_);
    }
    return {std::move(reader), table_};
}

quint64 TableCursor::storeVersion() const { return db_ ? db_->version(table_->name) : 0; }

QVariant TableCursor::masterValue() const {
    // A closed master is not asked for its field; the link value is then null.
    if (!master_->isActive()) return QVariant();
    return master_->fieldByName(masterField_).value();
}

// The rows of the master's value, the first of them current. A move to another master record of
// the same value finds them so already, unless another program changed them: nothing to read again.
// The same master record read again, its value as it was, leaves the detail's current record where
// the clerk left it, brought up to date.
void TableCursor::follow() {
    settle();
    const QVariant value = masterValue();
    const qint64 record = masterRecord();
    if (followedValue_ && compareValues(value, *followedValue_) == 0) {
        if (record == followedRecord_) {
            reader().dropLinkedAhead();
            return resyncIfStale();
        }
        followedRecord_ = record;
        if (atFreshFirst()) {
            reader().dropLinkedAhead();
            return;
        }
    }
    followedValue_ = value;
    followedRecord_ = record;
    if (reader().holdLinkedFirst(value)) {
        reload(true);
        return;
    }
    reader().setLinkValue(value);
    reload();
}

qint64 TableCursor::masterRecord() const {
    if (!master_->isActive()) return 0;
    const int row = master_->currentDisplayRow();
    return row < 0 ? 0 : master_->rowidAtDisplayRow(row);
}

// The master's row is the first its read yields; its link field is read from there.
void TableCursor::followLinked(const KeysetQuery::Read& masterRead) {
    if (isEditing()) return;
    reader().readFirstLinkedAhead(
        {u"SELECT %1 FROM (%2) AS kit_master LIMIT 1"_s.arg(sql::quoted(masterField_), masterRead.sql),
         masterRead.binds});
}

// As follow decides: another value, or another record of it while the rows are not those first read.
bool TableCursor::mustFollow(const QVariant& value) const {
    return !followedValue_ || compareValues(value, *followedValue_) != 0 ||
           (masterRecord() != followedRecord_ && !atFreshFirst());
}

// A detail being edited settles first, which may write: it follows only then.
void TableCursor::followAhead() {
    if (isEditing() || reader().hasLinkedAhead()) return;
    const QVariant value = masterValue();
    if (!mustFollow(value)) return;
    reader().setLinkValue(value);
    reader().readFirstAhead();
}

// Gives a new detail record the master's value, so that it belongs among the rows being shown.
void TableCursor::initNewRecord(Row& row) {
    if (master_ && linkColumn_ >= 0) row.values[linkColumn_] = masterValue();
}

// Reads a limit as a value of the order's first column, so the order must not be empty; setRange()
// checks that first. An empty text, or one that parses to null, leaves that end open: setRange("",
// "10") sets just the upper limit.
std::optional<QVariant> TableCursor::bound(const QString& text) const {
    if (text.isEmpty()) return std::nullopt;
    const ColumnInfo& lead = table_->columns[reader().order().first()];
    const Field* field = findField(lead.name);
    QVariant v = field ? field->parse(text) : formats::parse(lead.type, text, lead.name);
    if (v.isNull()) return std::nullopt;
    return v;
}

void TableCursor::setRange(const QString& low, const QString& high) {
    if (!isActive()) fail(u"набор данных закрыт"_s);
    if (reader().order().isEmpty()) fail(u"диапазон задаётся только по индексу"_s);
    // Both limits are parsed before anything is touched, so a text that fails to parse leaves the
    // range as it was.
    const auto lo = bound(low), hi = bound(high);
    settle();
    reader().setRange(lo, hi);
    reload();
}

void TableCursor::cancelRange() {
    if (!isActive()) fail(u"набор данных закрыт"_s);
    settle();
    reader().clearRange();
    reload();
}

qint64 TableCursor::insertRow(const Row& row) {
    QStringList names;
    QVariantList values;
    for (int i = 0; i < table_->columns.size(); ++i) {
        if (row.values.value(i).isNull()) continue;
        names.append(sql::quoted(table_->columns[i].name));
        values.append(row.values[i]);
    }
    const QString sql = db_->dialect().insertReturningRowid(sql::quoted(table_->name), names);
    qint64 rowid = 0;
    db_->write(table_->name, [&] {
        Statement& insert = db_->prepared(sql);
        for (int i = 0; i < values.size(); ++i) insert.bind(i, values[i]);
        if (insert.step()) rowid = insert.value(0).toLongLong();
        insert.runToEnd();
    });
    return rowid;
}

QString TableCursor::stillAsShown(const QList<int>& columns) const {
    const Dialect& dialect = db_->dialect();
    QStringList terms{dialect.rowid() + u" = ?"_s};
    for (int c : columns) terms.append(dialect.sameValue(sql::quoted(table_->columns[c].name)));
    return terms.join(u" AND "_s);
}

// Inside the write's own transaction: the row id holds nothing, another record, or this one changed.
WriteResult TableCursor::whyNotWritten(const Row& shown) {
    const QList<int>& key = table_->primaryKey;
    Statement& q = db_->prepared(u"SELECT 1 FROM %1 WHERE %2"_s.arg(sql::quoted(table_->name), stillAsShown(key)));
    q.bind(0, shown.rowid);
    for (int i = 0; i < key.size(); ++i) q.bind(i + 1, shown.values.value(key[i]));
    const bool sameRecord = q.step();
    q.reset();
    return sameRecord ? WriteResult::Changed : WriteResult::Gone;
}

// Runs a write of one record and tells whether it found the record as shown.
WriteResult TableCursor::writeAsShown(const QString& sql, const QVariantList& values, const Row& shown) {
    WriteResult result = WriteResult::Written;
    db_->write(table_->name, [&] {
        Statement& q = db_->prepared(sql);
        for (int i = 0; i < values.size(); ++i) q.bind(i, values[i]);
        q.runToEnd();
        if (q.changes() == 0) result = whyNotWritten(shown);
    });
    return result;
}

// Values go in the order of the marks: new values, row id, values as shown. With key column 0 and
// column 2 changed, that is new 2, row id, old 0, old 2. At least one column must be changed, or
// SET would be empty.
WriteResult TableCursor::updateRow(const Row& row, const QSet<int>& columns, const Row& shown) {
    QList<int> changed(columns.begin(), columns.end());
    // A QSet has no fixed order; sorting gives the same statement text for the same set of
    // columns.
    std::sort(changed.begin(), changed.end());
    QStringList sets;
    for (int c : changed) sets.append(sql::quoted(table_->columns[c].name) + u" = ?"_s);
    // The key and the changed columns as shown: another program's change of other columns is kept.
    QList<int> checked = table_->primaryKey;
    // A changed key column is already in the list and must not be added again.
    for (int c : changed)
        if (!checked.contains(c)) checked.append(c);
    QVariantList values;
    for (int c : changed) values.append(row.values[c]);
    values.append(shown.rowid);
    for (int c : checked) values.append(shown.values.value(c));
    return writeAsShown(
        u"UPDATE %1 SET %2 WHERE %3"_s.arg(sql::quoted(table_->name), sets.join(u", "_s), stillAsShown(checked)),
        values, shown);
}

// Checks every column, where updateRow() checks the key and the changed ones: a change by another
// program anywhere in the record stops the delete, so nobody removes values they have not seen.
WriteResult TableCursor::deleteRow(const Row& shown) {
    QList<int> all;
    QVariantList values{shown.rowid};
    for (int c = 0; c < table_->columns.size(); ++c) {
        all.append(c);
        values.append(shown.values.value(c));
    }
    return writeAsShown(u"DELETE FROM %1 WHERE %2"_s.arg(sql::quoted(table_->name), stillAsShown(all)), values, shown);
}

}  // namespace kit
