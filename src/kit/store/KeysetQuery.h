#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "kit/store/Catalog.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/Row.h"
#include "kit/store/Statement.h"

namespace kit {

class Database;

// The statements that read one table in an index's order within a filter (a detail's link, a
// range): blocks after or before a row, counts, and the first rows at a value of the order's first
// column. The rows after or before a row are read as stretches of the order, each a plain index
// range, so every statement seeks instead of scanning. Rows equal in the index's columns follow in
// row-id order; empty values sort first. A refusal of the store names the table.
class KeysetQuery {
public:
    // order: column positions of the index; empty for row-id order.
    KeysetQuery(Database& db, const TableInfo& table, QList<int> order);

    // Only the rows whose leading order column equals the value (a detail's link).
    void setLinkValue(std::optional<QVariant> value);
    // Only the rows whose leading order column lies within the bounds; an absent bound is open.
    void setRange(std::optional<QVariant> low, std::optional<QVariant> high);
    void clearRange();
    bool filtered() const { return linked_ || ranged_; }
    bool accepts(const Row& row) const;
    // Runs before every statement that reads the rows: a query makes its result there, and makes it
    // again, elsewhere if need be (setDatabase), when it went with a server's session.
    void setBeforeRead(std::function<void()> prepare) { beforeRead_ = std::move(prepare); }
    // The rows are read from another database from now on. Only a table read in row-id order moves
    // (a query's result): its statements are written alike for every engine whose row id is named
    // alike, so that one built before the move reads after it.
    void setDatabase(Database& db);

    // A read of rows as its statement and values: sent ahead (start) to go with the next statement
    // that waits, the next read of the same statement and values takes its rows.
    struct Read {
        QString sql;
        QVariantList binds;
    };
    Read firstRead(int limit) const;
    Read lastRead(int limit) const;  // nearest the end first
    Read fromRead(const QVariant& lead, int limit) const;
    void start(const Read& read);
    QList<Row> rows(const Read& read);

    // The first or last rows of the order; the rows just after or before a row.
    QList<Row> first(int limit);
    QList<Row> last(int limit);  // in order
    QList<Row> after(const Row& key, int limit);
    QList<Row> before(const Row& key, int limit);  // nearest first
    // At once: the rows before a row's place, nearest first, the rows after it, and the row its row
    // id holds now.
    struct Around {
        QList<Row> before, after;
        std::optional<Row> stored;
    };
    Around around(const Row& key, int above, int below);
    // The rows from a value of the order's first column on.
    QList<Row> from(const QVariant& lead, int limit);
    QList<Row> atOffset(int offset, int limit);
    QList<Row> lastAtOffset(int offsetFromEnd, int limit);  // in order
    // Row-id order with row ids 1..n (a query's result): the rows from a position on.
    QList<Row> fromRowid(qint64 after, int limit);

    int count();
    // Rows before or after a row, counted up to a cap (0: all of them), which bounds the cost.
    int countBefore(const Row& key, int cap);
    int countAfter(const Row& key, int cap);
    // What finding a row's place may read (the counts after and before it up to the cap, the
    // bounds, the rows around it), sent ahead; forgetPlaceReads drops what of it was not read, so
    // that no later read takes those rows.
    void startPlaceOf(const Row& key, int cap, int above, int below);
    void forgetPlaceReads();

    // The smallest and largest value of the order's first column, when it is a number; sent ahead
    // by startBounds.
    std::optional<std::pair<double, double>> leadBounds();
    void startBounds();
    // Whether the order's first column holds numbers by its type.
    bool leadIsNumber() const;
    // The rows from the value a fraction of the way between those bounds on, the engine working it out.
    Read fromFractionRead(double fraction, int limit) const;
    QVariant lead(const Row& row) const;

    std::optional<Row> read(qint64 rowid);

    // A detail's first rows at the value another read yields (a statement of one value: the link
    // field of the row a master moves to, read by the server as it reads the master's rows), sent
    // ahead; the rows, when that value is the one given.
    void startLinkedFirst(const Read& value, int limit);
    std::optional<QList<Row>> takeLinkedFirst(const QVariant& value);
    bool hasLinkedAhead() const { return linkedRead_.has_value(); }
    void dropLinkedAhead() { linkedRead_.reset(); }
    std::optional<Row> findFirst(int column, const QVariant& value);

    const TableInfo& table() const { return table_; }
    const QList<int>& order() const { return order_; }
    Database& database() const { return *db_; }
    // Reads that see one state of the table, its refusal to begin named like the reads'.
    ReadTransaction together();
    // Order of two rows of the table by the index, row id last.
    int compare(const Row& a, const Row& b) const;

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
    Read boundRead(bool highest) const;
    Read countRead(const QList<Condition>& stretches, int cap) const;
    Read aroundRead(const Row& key, int above, int below) const;
    QList<Condition> stretchesAfter(const Row& key) const;
    QList<Condition> stretchesBefore(const Row& key) const;
    Condition prefixEqual(const Row& key, int upTo) const;
    QVariant keyValue(const Row& row, int level) const;

    // The statement of a select and its values.
    std::pair<QString, QVariantList> selectOf(const Condition& where, bool descending, int limit, int offset = 0) const;
    QList<Row> select(const Condition& where, bool descending, int limit, int offset = 0);
    QList<Row> selectStretches(const QList<Condition>& stretches, bool descending, int limit);
    // The SELECTs of the stretches, each up to the limit, tagged with a side and their number.
    void addStretches(const QList<Condition>& stretches, bool descending, int limit, int side, QStringList& selects,
                      QVariantList& binds) const;
    QString countStatement(const Condition& c, int cap) const;
    int countStretches(const QList<Condition>& stretches, int cap);
    // Runs a statement with its values bound and hands each row over; a refusal names the table. A
    // statement started with the same values gives the rows of that run.
    void each(const QString& sql, const QVariantList& binds, const std::function<void(const Statement&)>& take);
    void start(const QString& sql, const QVariantList& binds);
    int countOf(const QString& sql, const QVariantList& binds);
    Row rowFrom(const Statement& q) const;
    void ensureReadable();

    Database* db_;
    TableInfo table_;
    QList<int> order_;
    QString rowid_;  // the row id's column, as the engine names it
    QString columnList_;
    QString quotedTable_;
    QStringList orderColumns_;  // quoted, as statements name them
    QString orderAsc_, orderDesc_;
    bool linked_ = false;
    QVariant linkValue_;
    std::optional<QVariant> low_, high_;
    bool ranged_ = false;
    std::function<void()> beforeRead_;
    // The statements by their texts, and the values one was started with, its rows not read yet.
    struct Kept {
        std::unique_ptr<Statement> statement;
        std::optional<QVariantList> started;
    };
    Kept& kept(const QString& sql);
    std::map<QString, Kept> statements_;
    std::optional<Read> linkedRead_;  // started by startLinkedFirst
    QList<Read> placeReads_;          // started by startPlaceOf
};

}  // namespace kit
