/*
 * Reads a table's rows in a fixed order by seeking from a key, which is a row's values in the
 * order columns and then its row id, instead of counting offsets. Conditions are built as SQL text
 * with their binds, and the ordered reads join them to the link and range from filter().
 * Statements are kept by their text and run through each(). A read can be sent ahead with start();
 * each() then takes up that run if it comes with the same text and binds. For this reason one
 * builder, such as aroundRead or boundRead, serves both the early start and the later read, and a
 * change of key, limit or filter in between makes the early run useless.
 */
#include "kit/store/KeysetQuery.h"

#include <algorithm>
#include <stdexcept>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

KeysetQuery::KeysetQuery(Database& db, const TableInfo& table, QList<int> order)
    : db_(&db), table_(table), order_(std::move(order)), rowid_(db.dialect().rowid()) {
    // The row id goes first in every column list built here; rowFrom relies on it and finds column
    // i of the table at position i + 1.
    QStringList columns{rowid_};
    for (const ColumnInfo& c : table_.columns) columns.append(sql::quoted(c.name));
    columnList_ = columns.join(u", "_s);
    quotedTable_ = sql::quoted(table_.name);
    // Parallel to order_: both lists are indexed by the same level in the condition builders.
    for (int c : order_) orderColumns_.append(sql::quoted(table_.columns[c].name));
    orderAsc_ = db.dialect().orderBy(orderColumns_);
    orderDesc_ = db.dialect().orderBy(orderColumns_, true);
}

void KeysetQuery::setDatabase(Database& db) {
    // The row id's name and the column list are built once, in the constructor, so a database that
    // names its row id otherwise is refused as well.
    if (!order_.isEmpty() || db.dialect().rowid() != rowid_)
        throw std::logic_error("only a result read in row-id order moves to another database");
    // Prepared statements and reads sent ahead belong to the old database, so they are dropped
    // before the switch.
    statements_.clear();
    linkedRead_.reset();
    placeReads_.clear();
    db_ = &db;
}

void KeysetQuery::setLinkValue(std::optional<QVariant> value) {
    // No value at all means no link, while a null value is a link to the rows whose column is
    // empty; linked_ keeps the two apart.
    linked_ = value.has_value();
    linkValue_ = value.value_or(QVariant());
}

void KeysetQuery::setRange(std::optional<QVariant> low, std::optional<QVariant> high) {
    // A side without a value is open, so a range open on both sides keeps every row.
    ranged_ = true;
    low_ = std::move(low);
    high_ = std::move(high);
}

void KeysetQuery::clearRange() {
    ranged_ = false;
    low_.reset();
    high_.reset();
}

// --- conditions -----------------------------------------------------------------------------

KeysetQuery::Condition KeysetQuery::filter() const {
    Condition c;
    // The link and the range both act on the first order column, so without an order there is
    // nothing to restrict.
    if (order_.isEmpty()) return c;
    const QString& lead = orderColumns_.first();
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

// The same test as filter(), made in memory on a row already read. The two have to change
// together, or a row could be accepted here that the queries leave out.
bool KeysetQuery::accepts(const Row& row) const {
    if (order_.isEmpty()) return true;
    const QVariant& lead = row.values.value(order_.first());
    if (linked_ && compareValues(lead, linkValue_) != 0) return false;
    // Keeps a row with an empty column from matching a link that has a value, even if
    // compareValues finds the two equal; in SQL an equality with NULL does not match either.
    if (linked_ && !linkValue_.isNull() && lead.isNull()) return false;
    if (ranged_) {
        if (low_ && (lead.isNull() || compareValues(lead, *low_) < 0)) return false;
        if (high_ && compareValues(lead, *high_) > 0) return false;
    }
    return true;
}

QVariant KeysetQuery::keyValue(const Row& row, int level) const {
    // Levels run through the order columns and end at the row id: with two order columns, levels 0
    // and 1 are columns and level 2 is the row id, which settles ties.
    return level < order_.size() ? row.values.value(order_[level]) : QVariant(row.rowid);
}

KeysetQuery::Condition KeysetQuery::prefixEqual(const Row& key, int upTo) const {
    Condition c;
    // An empty value needs IS NULL, since an equality with NULL is never true in SQL. With upTo at
    // 0 there is no condition at all.
    for (int j = 0; j < upTo; ++j) {
        const QString& col = orderColumns_[j];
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
QList<KeysetQuery::Condition> KeysetQuery::stretchesAfter(const Row& key) const {
    // For an order by a and b and a key of 5, 7 and row id 40, the stretches are: a = 5, b = 7 and
    // row id above 40; a = 5 and b > 7; a > 5. Were b empty in the key, the second would ask for a
    // = 5 and b not null.
    QList<Condition> stretches;
    for (int level = int(order_.size()); level >= 0; --level) {
        Condition c = prefixEqual(key, level);
        const QVariant v = keyValue(key, level);
        if (level == order_.size())
            c.add(rowid_ + u" > ?"_s, v);
        else if (v.isNull())
            c.add(u"%1 IS NOT NULL"_s.arg(orderColumns_[level]));
        else
            c.add(u"%1 > ?"_s.arg(orderColumns_[level]), v);
        stretches.append(c);
    }
    return stretches;
}

QList<KeysetQuery::Condition> KeysetQuery::stretchesBefore(const Row& key) const {
    // The mirror of stretchesAfter, nearest stretch first, but a column gives two stretches,
    // because a less-than never matches NULL. For 5, 7 and row id 40: a = 5, b = 7 and row id
    // below 40; a = 5 and b < 7; a = 5 and b null; a < 5; a null.
    QList<Condition> stretches;
    for (int level = int(order_.size()); level >= 0; --level) {
        const Condition prefix = prefixEqual(key, level);
        const QVariant v = keyValue(key, level);
        if (level == order_.size()) {
            Condition c = prefix;
            c.add(rowid_ + u" < ?"_s, v);
            stretches.append(c);
            continue;
        }
        if (v.isNull()) continue;  // nothing sorts before an empty value
        const QString& col = orderColumns_[level];
        Condition smaller = prefix;
        smaller.add(u"%1 < ?"_s.arg(col), v);
        Condition empty = prefix;
        empty.add(u"%1 IS NULL"_s.arg(col));
        stretches.append(smaller);
        stretches.append(empty);
    }
    return stretches;
}

int KeysetQuery::compare(const Row& a, const Row& b) const {
    // Follows the order of the queries in memory, with the row id deciding between rows whose
    // order columns are equal.
    for (int c : order_)
        if (const int d = compareValues(a.values.value(c), b.values.value(c)); d != 0) return d;
    return a.rowid < b.rowid ? -1 : (a.rowid > b.rowid ? 1 : 0);
}

// Without order columns the row id stands in as the leading value, which is what fromRead expects
// back.
QVariant KeysetQuery::lead(const Row& row) const { return keyValue(row, 0); }

// --- statements -----------------------------------------------------------------------------

KeysetQuery::Kept& KeysetQuery::kept(const QString& sql) {
    // The whole text is the key. Limits are part of the text, so each limit has a prepared
    // statement of its own, while reads that differ only in their binds share one.
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, Kept{db_->prepare(sql), {}}).first;
    return it->second;
}

void KeysetQuery::each(const QString& sql, const QVariantList& binds,
                       const std::function<void(const Statement&)>& take) {
    ensureReadable();
    Database::forTable(table_.name, [&] {
        Kept& k = kept(sql);
        Statement& q = *k.statement;
        // If this statement was already started with the same binds, its rows are taken as they
        // come. Otherwise a run in progress is given up and the new values are bound.
        if (k.started != binds) {
            q.reset();
            for (int i = 0; i < binds.size(); ++i) q.bind(i, binds[i]);
        }
        // Cleared before the first step: a run can be taken only once, and one that breaks off
        // halfway must not pass for a fresh start later.
        k.started.reset();
        try {
            while (q.step()) take(q);
        } catch (...) {
            // The callback or a step may throw; the statement stays in the map, so it is reset
            // here for its next use.
            q.reset();
            throw;
        }
        q.reset();
    });
}

void KeysetQuery::start(const QString& sql, const QVariantList& binds) {
    ensureReadable();
    Database::forTable(table_.name, [&] {
        Kept& k = kept(sql);
        // The same read is already on its way, and a second start would throw that work away.
        if (k.started == binds) return;
        k.statement->reset();
        for (int i = 0; i < binds.size(); ++i) k.statement->bind(i, binds[i]);
        k.statement->start();
        k.started = binds;
    });
}

int KeysetQuery::countOf(const QString& sql, const QVariantList& binds) {
    int n = 0;
    each(sql, binds, [&](const Statement& q) { n = q.value(0).toInt(); });
    return n;
}

ReadTransaction KeysetQuery::together() {
    return Database::forTable(table_.name, [&] { return ReadTransaction(*db_); });
}

Row KeysetQuery::rowFrom(const Statement& q) const {
    Row row;
    // Columns after the table's own, such as the side and stretch markers of aroundRead, are left
    // unread here.
    row.rowid = q.value(0).toLongLong();
    row.values.reserve(table_.columns.size());
    for (int i = 0; i < table_.columns.size(); ++i) row.values.append(q.value(i + 1));
    return row;
}

void KeysetQuery::ensureReadable() {
    if (beforeRead_) beforeRead_();
}

// The limit is written into the statement: a server keeps one plan for a statement with its limit,
// while for a limit it is not told it plans afresh at each run.
std::pair<QString, QVariantList> KeysetQuery::selectOf(const Condition& where, bool descending, int limit,
                                                       int offset) const {
    // The filter goes in front of the given condition in both text and binds; the placeholders are
    // filled by position, so the two orders must agree.
    const Condition c = filter().and_(where);
    QString sql = u"SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5"_s.arg(
        columnList_, quotedTable_, c.where(), descending ? orderDesc_ : orderAsc_, QString::number(limit));
    QVariantList binds = c.binds;
    // The offset's placeholder stands last in the text, so its bind comes last too. At 0 the
    // clause is left out, and the text is the same as for a read without an offset.
    if (offset > 0) {
        sql += u" OFFSET ?"_s;
        binds.append(offset);
    }
    return {sql, binds};
}

QList<Row> KeysetQuery::select(const Condition& where, bool descending, int limit, int offset) {
    const auto [sql, binds] = selectOf(where, descending, limit, offset);
    QList<Row> rows;
    each(sql, binds, [&](const Statement& q) { rows.append(rowFrom(q)); });
    return rows;
}

void KeysetQuery::addStretches(const QList<Condition>& stretches, bool descending, int limit, int side,
                               QStringList& selects, QVariantList& binds) const {
    for (int i = 0; i < stretches.size(); ++i) {
        // Each stretch is wrapped in a select of its own, because an ORDER BY with a LIMIT cannot
        // stand bare inside a UNION ALL. The side and stretch numbers travel with the rows as
        // columns and also make the alias unique.
        const Condition c = filter().and_(stretches[i]);
        selects.append(
            u"SELECT * FROM (SELECT %1, %2 AS kit_side, %3 AS kit_stretch FROM %4%5 ORDER BY %6 LIMIT %7) AS kit_%2_%3"_s
                .arg(columnList_, QString::number(side), QString::number(i), quotedTable_, c.where(),
                     descending ? orderDesc_ : orderAsc_, QString::number(limit)));
        binds += c.binds;
    }
}

// The stretches in one statement, each read from its index range up to the limit, so that a server
// is asked once, not once a stretch; they follow in their order.
QList<Row> KeysetQuery::selectStretches(const QList<Condition>& stretches, bool descending, int limit) {
    // With no order columns there is just the row-id stretch, and a plain select does.
    if (stretches.size() == 1) return select(stretches.first(), descending, limit);
    QStringList selects;
    QVariantList binds;
    // Each stretch gets the full limit, since nobody knows beforehand how many rows the nearer
    // ones have. With a limit of 50 and three stretches up to 150 rows are gathered, and the outer
    // limit keeps the first 50.
    addStretches(stretches, descending, limit, 0, selects, binds);
    QList<Row> rows;
    each(selects.join(u" UNION ALL "_s) +
             u" ORDER BY kit_stretch, %1 LIMIT %2"_s.arg(descending ? orderDesc_ : orderAsc_, QString::number(limit)),
         binds, [&](const Statement& q) { rows.append(rowFrom(q)); });
    return rows;
}

// One statement for both sides and the row. The stretches before come in the order's direction,
// each nearest last, so each is turned round.
KeysetQuery::Read KeysetQuery::aroundRead(const Row& key, int above, int below) const {
    QStringList selects;
    QVariantList binds;
    // Side 0 is the rows before the key, side 1 those after it and side 2 the row itself. The
    // binds are added in the order of the selects, which is the order of their placeholders.
    addStretches(stretchesBefore(key), true, above, 0, selects, binds);
    addStretches(stretchesAfter(key), false, below, 1, selects, binds);
    selects.append(
        u"SELECT %1, 2 AS kit_side, 0 AS kit_stretch FROM %2 WHERE %3 = ?"_s.arg(columnList_, quotedTable_, rowid_));
    // The row itself is sought by its row id alone, without the filter, so it is found even when
    // its values have changed or no longer fit the link or range.
    binds.append(key.rowid);
    return {selects.join(u" UNION ALL "_s) + u" ORDER BY kit_side, kit_stretch, "_s + orderAsc_, binds};
}

KeysetQuery::Around KeysetQuery::around(const Row& key, int above, int below) {
    const Read read = aroundRead(key, above, below);
    // Position 0 is the row id and the table's columns follow, so with three columns the side is
    // at 4 and the stretch at 5.
    const int side = int(table_.columns.size()) + 1;
    Around rows;
    QList<Row> stretch;
    int stretchNumber = -1;
    each(read.sql, read.binds, [&](const Statement& q) {
        if (const int s = q.value(side).toInt(); s == 2) {
            rows.stored = rowFrom(q);
        } else if (s == 1) {
            // Each stretch may bring up to below rows, so together they can exceed it; the surplus
            // is the farthest and is dropped.
            if (rows.after.size() < below) rows.after.append(rowFrom(q));
        } else {
            // A new number closes the stretch gathered so far. If stretch 0 gave 8, 9 and stretch
            // 1 gives 3, 4, they are turned round one at a time and before becomes 9, 8, 4, 3:
            // nearest to the key first.
            if (const int n = q.value(side + 1).toInt(); n != stretchNumber) {
                std::reverse(stretch.begin(), stretch.end());
                rows.before += std::exchange(stretch, {});
                stretchNumber = n;
            }
            stretch.append(rowFrom(q));
        }
    });
    // No change of number follows the last stretch, so it is turned round and added here. With no
    // rows before the key this does nothing.
    std::reverse(stretch.begin(), stretch.end());
    rows.before += stretch;
    if (rows.before.size() > above) rows.before.resize(above);
    return rows;
}

// The stretches counted in one statement, each up to the cap.
KeysetQuery::Read KeysetQuery::countRead(const QList<Condition>& stretches, int cap) const {
    QStringList counts;
    QVariantList binds;
    for (const Condition& stretch : stretches) {
        const Condition c = filter().and_(stretch);
        // The counts become subqueries added up in one row. Stretches do not overlap, so no row is
        // counted twice.
        counts.append(u"(%1)"_s.arg(countStatement(c, cap)));
        binds += c.binds;
    }
    return {u"SELECT "_s + counts.join(u" + "_s), binds};
}

int KeysetQuery::countStretches(const QList<Condition>& stretches, int cap) {
    const Read read = countRead(stretches, cap);
    const int n = countOf(read.sql, read.binds);
    // The cap works on each stretch separately: three stretches with a cap of 100 can add up to
    // 300, which is cut to 100 here. A cap of 0 means the full count.
    return cap > 0 ? std::min(n, cap) : n;
}

// A cap above 0 stops counting there, so the cost is at most the cap; it is written into the
// statement, as a limit is. Without a condition the engine counts a table from its pages instead of
// row by row.
QString KeysetQuery::countStatement(const Condition& c, int cap) const {
    const QString from = quotedTable_ + c.where();
    return cap > 0 ? u"SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT %2) AS counted"_s.arg(from, QString::number(cap))
                   : u"SELECT count(*) FROM %1"_s.arg(from);
}

// --- reads ----------------------------------------------------------------------------------

KeysetQuery::Read KeysetQuery::firstRead(int limit) const {
    auto [sql, binds] = selectOf({}, false, limit);
    return {sql, binds};
}

KeysetQuery::Read KeysetQuery::lastRead(int limit) const {
    auto [sql, binds] = selectOf({}, true, limit);
    return {sql, binds};
}

KeysetQuery::Read KeysetQuery::fromRead(const QVariant& lead, int limit) const {
    if (order_.isEmpty()) {
        // Without an order the lead is a row id and the read starts after it, while the ordered
        // read below includes rows equal to the lead. That one leaves out rows whose first column
        // is empty, since a comparison with NULL does not match.
        auto [sql, binds] = selectOf({{rowid_ + u" > ?"_s}, {lead.toLongLong()}}, false, limit);
        return {sql, binds};
    }
    auto [sql, binds] = selectOf({{u"%1 >= ?"_s.arg(orderColumns_.first())}, {lead}}, false, limit);
    return {sql, binds};
}

void KeysetQuery::start(const Read& read) { start(read.sql, read.binds); }

QList<Row> KeysetQuery::rows(const Read& read) {
    QList<Row> rows;
    each(read.sql, read.binds, [&](const Statement& q) { rows.append(rowFrom(q)); });
    return rows;
}

QList<Row> KeysetQuery::first(int limit) { return rows(firstRead(limit)); }

// One statement: the value, and the rows at it, or a row of the value alone when there are none,
// so that the rows are known to be those of the value whatever was committed meanwhile. An empty
// value has the rows whose link is empty.
void KeysetQuery::startLinkedFirst(const Read& value, int limit) {
    // A read left from an earlier value is forgotten first, so that takeLinkedFirst cannot answer
    // with it if this call returns early.
    linkedRead_.reset();
    if (order_.isEmpty() || ranged_) return;
    const QString& lead = orderColumns_.first();
    // The value's statement is placed in the text as a scalar subquery, so it has to give a single
    // column and at most one row.
    const QString of = u"(%1)"_s.arg(value.sql);
    const QString rows = u"SELECT %1 FROM %2 WHERE (%3 = %4 OR (%3 IS NULL AND %4 IS NULL)) ORDER BY %5 LIMIT %6"_s.arg(
        columnList_, quotedTable_, lead, of, orderAsc_, QString::number(limit));
    // Joining from a select of one constant row guarantees a result row even when no row matches.
    // The value's text appears three times, once in the outer select and twice in the inner
    // condition, so its binds are repeated three times.
    Read read{
        u"SELECT %1 AS kit_link, kit_rows.* FROM (SELECT 1 AS kit_one) AS kit_value LEFT JOIN (%2) AS kit_rows "
        u"ON 1 = 1 ORDER BY %3"_s.arg(of, rows, orderAsc_),
        value.binds + value.binds + value.binds};
    start(read);
    // Set only once the start has succeeded, so a failed start leaves nothing to take.
    linkedRead_ = read;
}

std::optional<QList<Row>> KeysetQuery::takeLinkedFirst(const QVariant& value) {
    if (!linkedRead_) return std::nullopt;
    // Taken out as it is read, so a second call finds nothing. No result means that the caller has
    // to read the rows itself; an empty list means that the value has no rows.
    const Read read = *std::exchange(linkedRead_, std::nullopt);
    bool same = true;
    QList<Row> rows;
    each(read.sql, read.binds, [&](const Statement& q) {
        // The value read along with the rows must be the one the caller has now. Null is compared
        // separately, so that an empty text does not pass for a missing value.
        if (compareValues(q.value(0), value) != 0 || (q.value(0).isNull() != value.isNull())) same = false;
        if (q.value(1).isNull()) return;  // the value alone: no rows
        Row row;
        // The link value takes position 0, so everything stands one place further than in rowFrom.
        row.rowid = q.value(1).toLongLong();
        for (int i = 0; i < table_.columns.size(); ++i) row.values.append(q.value(i + 2));
        rows.append(row);
    });
    if (!same) return std::nullopt;
    return rows;
}

QList<Row> KeysetQuery::last(int limit) {
    QList<Row> rows = this->rows(lastRead(limit));
    // Read from the end in descending order, then turned round so that the rows come in the
    // query's order.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<Row> KeysetQuery::after(const Row& key, int limit) { return selectStretches(stretchesAfter(key), false, limit); }

// Unlike last(), the rows are not turned round: the one nearest the key comes first, as in the
// before list of around().
QList<Row> KeysetQuery::before(const Row& key, int limit) { return selectStretches(stretchesBefore(key), true, limit); }

QList<Row> KeysetQuery::from(const QVariant& value, int limit) { return rows(fromRead(value, limit)); }

QList<Row> KeysetQuery::atOffset(int offset, int limit) { return select({}, false, limit, offset); }

QList<Row> KeysetQuery::lastAtOffset(int offsetFromEnd, int limit) {
    // The offset counts back from the last row: of 100 rows, an offset of 10 with a limit of 5
    // gives the rows at positions 85 to 89, counted from 0.
    QList<Row> rows = select({}, true, limit, offsetFromEnd);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<Row> KeysetQuery::fromRowid(qint64 after, int limit) {
    return select({{rowid_ + u" > ?"_s}, {after}}, false, limit);
}

int KeysetQuery::count() {
    const Condition c = filter();
    return countOf(countStatement(c, 0), c.binds);
}

int KeysetQuery::countBefore(const Row& key, int cap) { return countStretches(stretchesBefore(key), cap); }

int KeysetQuery::countAfter(const Row& key, int cap) { return countStretches(stretchesAfter(key), cap); }

void KeysetQuery::startPlaceOf(const Row& key, int cap, int above, int below) {
    // These have to match what countAfter, countBefore, around and leadBounds build later, with
    // the same key, cap and sizes; a read that differs in any of them runs anew.
    placeReads_ = {countRead(stretchesAfter(key), cap), countRead(stretchesBefore(key), cap),
                   aroundRead(key, above, below)};
    // The bounds need a first order column, so they are left out when there is none.
    if (!order_.isEmpty()) placeReads_ << boundRead(false) << boundRead(true);
    for (const Read& read : placeReads_) start(read);
}

void KeysetQuery::forgetPlaceReads() {
    for (const Read& read : std::exchange(placeReads_, {})) {
        auto it = statements_.find(read.sql);
        // A read already taken has had its mark cleared by each(), and a statement since started
        // with other binds serves another read; both are left alone.
        if (it == statements_.end() || it->second.started != read.binds) continue;
        it->second.started.reset();
        it->second.statement->reset();
    }
}

KeysetQuery::Read KeysetQuery::boundRead(bool highest) const {
    Condition present;
    // Empty values sort first, so without this condition the lowest row could be one with no value
    // at all.
    present.add(u"%1 IS NOT NULL"_s.arg(orderColumns_.first()));
    auto [sql, binds] = selectOf(present, highest, 1);
    return {sql, binds};
}

void KeysetQuery::startBounds() {
    if (order_.isEmpty()) return;
    start(boundRead(false));
    start(boundRead(true));
}

// Both ends in one round trip.
std::optional<std::pair<double, double>> KeysetQuery::leadBounds() {
    if (order_.isEmpty()) return std::nullopt;
    // Both reads are started before either is waited for; the calls to rows below then take up the
    // runs by their equal text and binds.
    startBounds();
    const QList<Row> low = rows(boundRead(false)), high = rows(boundRead(true));
    if (low.isEmpty() || high.isEmpty()) return std::nullopt;
    bool lowNumber = false, highNumber = false;
    const double a = lead(low.first()).toDouble(&lowNumber), b = lead(high.first()).toDouble(&highNumber);
    // Text such as 12 also converts to a number, so the type is checked as well: bounds are given
    // only when both ends are real numbers.
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    if (!lowNumber || !highNumber || isText(lead(low.first())) || isText(lead(high.first()))) return std::nullopt;
    return std::pair{a, b};
}

bool KeysetQuery::leadIsNumber() const {
    if (order_.isEmpty()) return false;
    // Goes by the declared type of the column, not by the values in it, which leadBounds looks at.
    const FieldType type = table_.columns[order_.first()].type;
    return type == FieldType::Float || type == FieldType::Currency;
}

// The key a fraction of the way from the lowest to the highest value, worked out by the engine as it
// reads: both ends and the rows at the key in one statement.
KeysetQuery::Read KeysetQuery::fromFractionRead(double fraction, int limit) const {
    // Needs an order whose first column is a number. With a lowest value of 100, a highest of 300
    // and a fraction of 0.25, the rows start at 100 + 0.25 * 200 = 150.
    const Read low = boundRead(false), high = boundRead(true);
    const QString& lead = orderColumns_.first();
    const QString lowValue = u"(SELECT %1 FROM (%2) AS kit_low)"_s.arg(lead, low.sql);
    const QString highValue = u"(SELECT %1 FROM (%2) AS kit_high)"_s.arg(lead, high.sql);
    Condition at;
    at.add(u"%1 >= %2 + ? * (%3 - %2)"_s.arg(lead, lowValue, highValue));
    // The lowest value's subquery appears twice in the text, before the fraction and again after
    // the highest value, so its binds do too. Any filter binds are placed ahead of these by
    // selectOf.
    at.binds = low.binds + QVariantList{fraction} + high.binds + low.binds;
    auto [sql, binds] = selectOf(at, false, limit);
    return {sql, binds};
}

std::optional<Row> KeysetQuery::read(qint64 rowid) {
    std::optional<Row> row;
    // Looks by row id alone: the link and range are not applied, so a row outside them is found
    // too.
    each(u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(columnList_, quotedTable_, rowid_), {rowid},
         [&](const Statement& q) { row = rowFrom(q); });
    return row;
}

std::optional<Row> KeysetQuery::findFirst(int column, const QVariant& value) {
    // Searches within the link and range and takes the first match in the query's order. An empty
    // value finds nothing, because an equality with NULL does not match.
    QList<Row> rows = select({{u"%1 = ?"_s.arg(sql::quoted(table_.columns[column].name))}, {value}}, false, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

}  // namespace kit
