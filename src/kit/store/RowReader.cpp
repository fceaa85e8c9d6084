#include "kit/store/RowReader.h"

#include <QSqlError>
#include <QStringList>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

constexpr int kBlock = 64;              // rows per fetch
constexpr int kMaxCached = 4 * kBlock;  // rows kept around the current position

}  // namespace

RowReader::RowReader(Database& db, const TableInfo& table, QList<int> order)
    : db_(db), table_(table), order_(std::move(order)) {
    QStringList columns{u"rowid"_s};
    for (const ColumnInfo& c : table_.columns) columns.append(sql::quoted(c.name));
    columnList_ = columns.join(u", "_s);
    QStringList asc, desc;
    for (int c : order_) {
        asc.append(sql::quoted(table_.columns[c].name));
        desc.append(sql::quoted(table_.columns[c].name) + u" DESC"_s);
    }
    asc.append(u"rowid"_s);
    desc.append(u"rowid DESC"_s);
    orderAsc_ = asc.join(u", "_s);
    orderDesc_ = desc.join(u", "_s);
}

void RowReader::setLinkValue(std::optional<QVariant> value) {
    linked_ = value.has_value();
    linkValue_ = value.value_or(QVariant());
    invalidate();
}

void RowReader::setRange(std::optional<QVariant> low, std::optional<QVariant> high) {
    ranged_ = true;
    low_ = std::move(low);
    high_ = std::move(high);
    invalidate();
}

void RowReader::clearRange() {
    ranged_ = false;
    low_.reset();
    high_.reset();
    invalidate();
}

void RowReader::invalidate() {
    count_ = -1;
    cache_.clear();
    cacheStart_ = 0;
}

bool RowReader::replace(const Row& row) {
    for (Row& held : cache_) {
        if (held.rowid != row.rowid) continue;
        for (int c : order_)
            if (compareValues(held.values.value(c), row.values.value(c)) != 0) return false;
        held = row;
        return true;
    }
    return false;
}

void RowReader::forget(qint64 rowid) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->rowid != rowid) continue;
        cache_.erase(it);
        if (count_ > 0) --count_;
        return;
    }
    invalidate();
}

// --- conditions -----------------------------------------------------------------------------

RowReader::Condition RowReader::filter() const {
    Condition c;
    if (order_.isEmpty()) return c;
    const QString lead = sql::quoted(table_.columns[order_.first()].name);
    if (linked_) {
        if (linkValue_.isNull()) {
            c.add(u"%1 IS NULL"_s.arg(lead));
        } else {
            c.add(u"%1 = ?"_s.arg(lead), linkValue_);
        }
    }
    if (ranged_) {
        if (low_) c.add(u"%1 >= ?"_s.arg(lead), *low_);
        // Empty values come first in order, so an open start includes them.
        if (high_) c.add(low_ ? u"%1 <= ?"_s.arg(lead) : u"(%1 <= ? OR %1 IS NULL)"_s.arg(lead), *high_);
    }
    return c;
}

bool RowReader::accepts(const Row& row) const {
    if (order_.isEmpty()) return true;
    const QVariant& lead = row.values.value(order_.first());
    if (linked_ && compareValues(lead, linkValue_) != 0) return false;
    if (linked_ && !linkValue_.isNull() && lead.isNull()) return false;
    if (ranged_) {
        if (low_ && (lead.isNull() || compareValues(lead, *low_) < 0)) return false;
        if (high_ && compareValues(lead, *high_) > 0) return false;
    }
    return true;
}

QVariant RowReader::keyValue(const Row& row, int level) const {
    return level < order_.size() ? row.values.value(order_[level]) : QVariant(row.rowid);
}

RowReader::Condition RowReader::prefixEqual(const Row& key, int upTo) const {
    Condition c;
    for (int j = 0; j < upTo; ++j) {
        const QString col = sql::quoted(table_.columns[order_[j]].name);
        const QVariant v = keyValue(key, j);
        if (v.isNull())
            c.add(u"%1 IS NULL"_s.arg(col));
        else
            c.add(u"%1 = ?"_s.arg(col), v);
    }
    return c;
}

// Rows after a key, as contiguous stretches of the order: first those equal to the key in all
// columns but the last and greater in it, then equal in one column fewer, and so on. Each stretch
// is a plain index range, so every query seeks instead of scanning; empty values sort first.
QList<RowReader::Condition> RowReader::segmentsAfter(const Row& key) const {
    QList<Condition> segments;
    for (int level = int(order_.size()); level >= 0; --level) {
        Condition c = prefixEqual(key, level);
        const QVariant v = keyValue(key, level);
        if (level == order_.size())
            c.add(u"rowid > ?"_s, v);
        else if (v.isNull())
            c.add(u"%1 IS NOT NULL"_s.arg(sql::quoted(table_.columns[order_[level]].name)));
        else
            c.add(u"%1 > ?"_s.arg(sql::quoted(table_.columns[order_[level]].name)), v);
        segments.append(c);
    }
    return segments;
}

QList<RowReader::Condition> RowReader::segmentsBefore(const Row& key) const {
    QList<Condition> segments;
    for (int level = int(order_.size()); level >= 0; --level) {
        const Condition prefix = prefixEqual(key, level);
        const QVariant v = keyValue(key, level);
        if (level == order_.size()) {
            Condition c = prefix;
            c.add(u"rowid < ?"_s, v);
            segments.append(c);
            continue;
        }
        if (v.isNull()) continue;  // nothing sorts before an empty value
        const QString col = sql::quoted(table_.columns[order_[level]].name);
        Condition smaller = prefix;
        smaller.add(u"%1 < ?"_s.arg(col), v);
        Condition empty = prefix;
        empty.add(u"%1 IS NULL"_s.arg(col));
        segments.append(smaller);
        segments.append(empty);
    }
    return segments;
}

// --- statements -----------------------------------------------------------------------------

QSqlQuery& RowReader::prepared(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        QSqlQuery q(db_.sql());
        q.setForwardOnly(true);
        if (!q.prepare(sql)) Database::fail(q.lastError(), table_.name);
        it = statements_.insert(sql, q);
    }
    return *it;
}

Row RowReader::rowFrom(const QSqlQuery& q) const {
    Row row;
    row.rowid = q.value(0).toLongLong();
    row.values.reserve(table_.columns.size());
    for (int i = 0; i < table_.columns.size(); ++i) row.values.append(q.value(i + 1));
    return row;
}

void RowReader::ensureReadable() {
    if (!beforeFirstRead_) return;
    // Cleared first: a failed preparation is not retried behind the caller's back.
    const auto prepare = std::move(beforeFirstRead_);
    beforeFirstRead_ = nullptr;
    prepare();
}

QList<Row> RowReader::select(const Condition& where, bool descending, int limit, int offset) {
    ensureReadable();
    const Condition c = filter().and_(where);
    QString sql = u"SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?"_s.arg(columnList_, sql::quoted(table_.name), c.where(),
                                                                   descending ? orderDesc_ : orderAsc_);
    if (offset > 0) sql += u" OFFSET ?"_s;
    QSqlQuery& q = prepared(sql);
    int i = 0;
    for (const QVariant& b : c.binds) q.bindValue(i++, b);
    q.bindValue(i++, limit);
    if (offset > 0) q.bindValue(i++, offset);
    if (!q.exec()) Database::fail(q.lastError(), table_.name);
    QList<Row> rows;
    while (q.next()) rows.append(rowFrom(q));
    q.finish();
    return rows;
}

int RowReader::countWhere(const Condition& where) {
    ensureReadable();
    const Condition c = filter().and_(where);
    // Without a condition the engine counts a table from its pages instead of row by row.
    QSqlQuery& q = prepared(u"SELECT count(*) FROM %1%2"_s.arg(sql::quoted(table_.name), c.where()));
    int i = 0;
    for (const QVariant& b : c.binds) q.bindValue(i++, b);
    if (!q.exec() || !q.next()) Database::fail(q.lastError(), table_.name);
    const int n = q.value(0).toInt();
    q.finish();
    return n;
}

// --- positions ------------------------------------------------------------------------------

int RowReader::count() {
    if (count_ < 0) count_ = countWhere({});
    return count_;
}

Row* RowReader::tryAt(int pos) {
    if (pos < 0 || (count_ >= 0 && pos >= count_)) return nullptr;
    if (cache_.empty()) {
        // Near the start the rows are read from the start; a far jump needs the count first.
        if (pos >= kBlock && pos >= count()) return nullptr;
        load(pos);
    } else if (pos < cacheStart_ - kBlock || pos >= cacheStart_ + int(cache_.size()) + kBlock) {
        if (count_ < 0 && pos >= count()) return nullptr;
        load(pos);
    }
    if (cache_.empty()) return nullptr;
    while (pos >= cacheStart_ + int(cache_.size()))
        if (!extendForward()) return nullptr;
    while (pos < cacheStart_)
        if (!extendBackward()) return nullptr;
    return &cache_[pos - cacheStart_];
}

Row& RowReader::at(int pos) {
    if (Row* row = tryAt(pos)) return *row;
    throw DatabaseError(u"Таблица %1: запись %2 не найдена, таблица изменилась"_s.arg(table_.name).arg(pos + 1));
}

// A far jump: one block around the position, read from the nearer end of the order. Reading
// from the start needs no count.
void RowReader::load(int pos) {
    cache_.clear();
    if (pos < kBlock) {
        const QList<Row> rows =
            dense_ ? select({{u"rowid > ?"_s}, {qint64(0)}}, false, kBlock) : select({}, false, kBlock);
        cache_.assign(rows.begin(), rows.end());
        cacheStart_ = 0;
        if (rows.size() < kBlock) count_ = int(rows.size());
        return;
    }
    const int n = count();
    const int start = std::max(0, std::min(pos - kBlock / 2, n - kBlock));
    QList<Row> rows;
    if (dense_) {
        rows = select({{u"rowid > ?"_s}, {qint64(start)}}, false, kBlock);
    } else if (start > n / 2) {
        const int fromEnd = std::max(0, n - (start + kBlock));
        rows = select({}, true, std::min(kBlock, n - start), fromEnd);
        std::reverse(rows.begin(), rows.end());
    } else {
        rows = select({}, false, kBlock, start);
    }
    cache_.assign(rows.begin(), rows.end());
    cacheStart_ = start;
}

bool RowReader::extendForward() {
    QList<Row> rows;
    for (const Condition& segment : segmentsAfter(cache_.back())) {
        rows += select(segment, false, kBlock - int(rows.size()));
        if (rows.size() >= kBlock) break;
    }
    if (rows.size() < kBlock) count_ = cacheStart_ + int(cache_.size() + rows.size());
    if (rows.isEmpty()) return false;
    cache_.insert(cache_.end(), rows.begin(), rows.end());
    while (int(cache_.size()) > kMaxCached) {
        cache_.pop_front();
        ++cacheStart_;
    }
    return true;
}

bool RowReader::extendBackward() {
    if (cacheStart_ == 0) return false;
    QList<Row> rows;
    for (const Condition& segment : segmentsBefore(cache_.front())) {
        rows += select(segment, true, kBlock - int(rows.size()));
        if (rows.size() >= kBlock) break;
    }
    // The rows before the held ones are fewer than their position says: the table changed.
    if (rows.isEmpty()) return false;
    for (const Row& r : rows) cache_.push_front(r);
    cacheStart_ -= int(rows.size());
    while (int(cache_.size()) > kMaxCached) cache_.pop_back();
    return true;
}

int RowReader::positionOf(const Row& row) {
    if (dense_) return int(row.rowid - 1);
    const int end = cacheStart_ + int(cache_.size());
    for (int i = cacheStart_; i < end; ++i)
        if (cache_[i - cacheStart_].rowid == row.rowid) return i;
    int before = 0;
    for (const Condition& segment : segmentsBefore(row)) before += countWhere(segment);
    return before;
}

std::optional<Row> RowReader::read(qint64 rowid) {
    ensureReadable();
    QSqlQuery& q = prepared(u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(columnList_, sql::quoted(table_.name)));
    q.bindValue(0, rowid);
    if (!q.exec()) Database::fail(q.lastError(), table_.name);
    std::optional<Row> row;
    if (q.next()) row = rowFrom(q);
    q.finish();
    return row;
}

std::optional<Row> RowReader::findFirst(int column, const QVariant& value) {
    QList<Row> rows = select({{u"%1 = ?"_s.arg(sql::quoted(table_.columns[column].name))}, {value}}, false, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

}  // namespace kit
