#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/Row.h"

namespace kit {

class Database;

// Reads the rows of a table in an index's order without holding the table: it fetches the rows
// around a position in small blocks by keyset queries and keeps a bounded window of them. It
// counts the rows only when asked or when a far jump needs the count; reading from the start
// needs none. Rows equal in the index's columns follow in row-id order.
class RowReader {
public:
    // order: column positions of the index; empty for row-id order.
    RowReader(Database& db, const TableInfo& table, QList<int> order);

    // Only the rows whose leading order column equals the value (a detail's link).
    void setLinkValue(std::optional<QVariant> value);
    // Only the rows whose leading order column lies within the bounds; an absent bound is open.
    void setRange(std::optional<QVariant> low, std::optional<QVariant> high);
    void clearRange();
    // Row ids are 1..n in order (a query's result table): positions map straight to row ids.
    void setDenseRowids(bool dense) { dense_ = dense; }
    // Runs once, before the first statement that reads the rows (a query makes its result there).
    void setBeforeFirstRead(std::function<void()> prepare) { beforeFirstRead_ = std::move(prepare); }

    int count();
    // The row at a position; null past the last row.
    Row* tryAt(int pos);
    // The row at a position, 0 <= pos < count(); throws when the rows changed under it.
    Row& at(int pos);
    // The number of rows that come before the given one in order, within the filter.
    int positionOf(const Row& row);
    bool accepts(const Row& row) const;
    std::optional<Row> read(qint64 rowid);
    // The first row in order whose column equals the value.
    std::optional<Row> findFirst(int column, const QVariant& value);
    // Forgets counted and fetched rows; the next read goes to the table.
    void invalidate();
    // A held row changed without moving in the order: its copy is replaced. False when the row
    // is not held or its place changed; the caller then reads the rows afresh.
    bool replace(const Row& row);
    // A row was deleted: it leaves the held rows and the count.
    void forget(qint64 rowid);

    const TableInfo& table() const { return table_; }
    const QList<int>& order() const { return order_; }

private:
    // Terms joined by AND, with the values bound to their marks; no terms: no condition.
    struct Condition {
        QStringList terms;
        QVariantList binds;

        void add(const QString& term) { terms.append(term); }
        void add(const QString& term, const QVariant& bind) {
            terms.append(term);
            binds.append(bind);
        }
        Condition and_(const Condition& other) const { return {terms + other.terms, binds + other.binds}; }
        QString where() const {
            return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        }
    };

    Condition filter() const;
    QList<Condition> segmentsAfter(const Row& key) const;
    QList<Condition> segmentsBefore(const Row& key) const;
    Condition prefixEqual(const Row& key, int upTo) const;
    QVariant keyValue(const Row& row, int level) const;

    QList<Row> select(const Condition& where, bool descending, int limit, int offset = 0);
    int countWhere(const Condition& where);
    QSqlQuery& prepared(const QString& sql);
    Row rowFrom(const QSqlQuery& q) const;

    void ensureReadable();
    void load(int pos);
    // Each reads one more block next to the held rows; false when there is none.
    bool extendForward();
    bool extendBackward();

    Database& db_;
    TableInfo table_;
    QList<int> order_;
    QString columnList_;
    QString orderAsc_, orderDesc_;
    bool linked_ = false;
    QVariant linkValue_;
    std::optional<QVariant> low_, high_;
    bool ranged_ = false;
    bool dense_ = false;
    std::function<void()> beforeFirstRead_;

    int count_ = -1;
    std::deque<Row> cache_;
    int cacheStart_ = 0;
    QHash<QString, QSqlQuery> statements_;
};

}  // namespace kit
