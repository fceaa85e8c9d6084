#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "kit/store/KeysetQuery.h"

namespace kit {

// Reads the rows of a table in an index's order without holding the table: it holds one block of
// rows, a few hundred at most, around where the cursor is, and reads the next block by keyset.
//
// Positions cost the distance, not the table (the engine's b-trees keep no counts):
// - exact: the count comes from the change ledger in one lookup; reading from the start, or from
//   the end, or a step from exactly placed rows, gives exact positions; a row posted inside the held
//   block, and a row counted from the nearer end of the order within a few blocks, is placed exactly;
// - estimated: a far jump (a scrollbar dragged) reads a block at a key interpolated over the
//   order's first column, and a row posted far from both ends and from the held block is placed by
//   the same interpolation. Estimated rows stand right relative to each other; reaching an end of
//   the order, or asking for exactness (counting from the nearer end), moves them to their exact
//   places, which takeShift() reports.
class RowReader {
public:
    // order: column positions of the index; empty for row-id order.
    RowReader(Database& db, const TableInfo& table, QList<int> order);

    void setLinkValue(std::optional<QVariant> value);
    void setRange(std::optional<QVariant> low, std::optional<QVariant> high);
    void clearRange();
    // Row ids are 1..n in order (a query's result table): positions map straight to row ids.
    void setDenseRowids(bool dense) { dense_ = dense; }
    void setBeforeRead(std::function<void()> prepare) { query_.setBeforeRead(std::move(prepare)); }
    // The rows held stay; those read next come from there (KeysetQuery::setDatabase).
    void setDatabase(Database& db) { query_.setDatabase(db); }

    int count();
    bool exact() const { return exact_; }
    // The row at a position; null past either end.
    Row* tryAt(int pos);
    // The row at a position; throws when the rows changed under it.
    Row& at(int pos);
    // The row at a position the cursor moves to. Across a network, a block read for it whose first
    // row is that row is told first, so that what follows the cursor is read with it.
    Row* moveTo(int pos);
    void setOnMoveRead(std::function<void(const KeysetQuery::Read&)> told) { onMoveRead_ = std::move(told); }
    // A row at about a position (a scrollbar's): one block read, standing there as an estimate.
    Row* jump(int pos);
    // Counts from the nearer end of the order so that positions are exact; returns how far they moved.
    int makeExact();
    // How far the positions moved since last asked.
    int takeShift();

    // Holds the rows around a row of the table and returns its position. A change of this cursor's
    // own keeps the held rows' arithmetic; another program's is placed afresh.
    int locate(const Row& row, bool ownChange);
    // Another program changed the table: the record shown and the rows around it are read again,
    // and it keeps its place (or about it). None when the record is gone or out of the cursor's rows.
    std::optional<int> reread(const Row& shown, int pos, int above, int below);
    std::optional<int> heldPosition(qint64 rowid) const;

    bool accepts(const Row& row) const { return query_.accepts(row); }
    std::optional<Row> read(qint64 rowid) { return query_.read(rowid); }
    std::optional<Row> findFirst(int column, const QVariant& value) { return query_.findFirst(column, value); }
    // Forgets the held rows and the count; the next read goes to the table.
    void invalidate();
    // With no rows held, sends the read of the first block ahead, so that it goes with the next
    // statement that waits, as the first read takes it.
    void readFirstAhead();
    // A detail's first block at the value of the row another read yields first, sent ahead (see
    // KeysetQuery::startLinkedFirst); false when the cursor's rows cannot be read so.
    bool readFirstLinkedAhead(const KeysetQuery::Read& value);
    // Those rows held as the first block of the value, when they were read for it.
    bool holdLinkedFirst(const QVariant& value);
    bool hasLinkedAhead() const;
    void dropLinkedAhead();
    // A held row changed without moving in the order: its copy is replaced. False when the row
    // is not held or its place changed.
    bool replace(const Row& row);
    // A row was deleted: it leaves the held rows and the count.
    void forget(qint64 rowid);

    const TableInfo& table() const { return query_.table(); }
    const QList<int>& order() const { return query_.order(); }

private:
    void hold(const QList<Row>& rows, int start, bool exact);
    // A move's read whose first row is the row moved to, told.
    void told(const KeysetQuery::Read& read, int pos);
    void tell(const KeysetQuery::Read& read);
    void loadFirst();
    void loadLast();
    void loadFar(int pos);
    int estimate(const Row& row);
    std::optional<std::pair<double, double>> leadBounds();
    bool extendForward();
    bool extendBackward();
    void placeAt(int start);

    KeysetQuery query_;
    bool dense_ = false;
    int count_ = -1;
    std::deque<Row> cache_;
    int cacheStart_ = 0;
    bool exact_ = true;
    int shift_ = 0;
    std::optional<std::optional<std::pair<double, double>>> bounds_;  // read: the outer optional
    std::function<void(const KeysetQuery::Read&)> onMoveRead_;
    std::optional<int> movingTo_;  // the position a move reads for
};

}  // namespace kit
