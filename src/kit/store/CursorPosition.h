#pragma once

#include <optional>

namespace kit {

// Where a cursor stands in its rows: its current record, its place among the stored rows, and what
// is known of the ends. Positions count from 0 in the reader's order and are exact or estimated as
// the reader's are (see RowReader); when the reader finds its rows' exact places, every position
// held here moves with them at once (shift).
//
// The current record is one of:
// - Unread: not read since the cursor opened; it is read when first asked for, at `row`, or at the
//   last row when `row` lies past it;
// - Stored: the stored row at `row`;
// - Pending: a row shown beside the stored ones, a new record or an edited record that another
//   program deleted; it shows at `row`, the stored rows from there on one further down, or after
//   the last row. `row` stays where the cursor stood: a new record that is dropped returns there;
// - None: there are no rows (or the cursor is closed), and `row` is 0.
//
// The ends: the cursor is at its start after opening, reading afresh, first() and a move back that
// reached the first row; at its end after last() and a move past the last row; a move to a row
// leaves both. Until a move says, it is at its end exactly when no record is current.
//
// Every change keeps these; one that would break them throws std::logic_error, a fault of the
// cursor's own.
class CursorPosition {
public:
    enum class Current { Unread, Stored, Pending, None };

    Current current() const { return current_; }
    int row() const { return row_; }
    bool isRead() const { return current_ != Current::Unread; }
    bool hasRecord() const { return current_ == Current::Stored || current_ == Current::Pending; }
    bool isPending() const { return current_ == Current::Pending; }
    bool atStart() const { return atStart_; }
    // Asked of a read position only.
    bool atEnd() const;
    // The display row of the pending row among so many stored ones.
    int pendingRow(int stored) const;

    // Opened, or its rows read afresh: the first row, read when first asked for, at the start.
    void restart();
    // Closed: nothing current.
    void clear();
    // The current record is to be read at a row (a move computed its target).
    void aim(int row);
    // An edit or a new record ended: the current record is to be read afresh where the cursor
    // stands, and no row is pending any more.
    void rereadHere() { aim(row_); }
    // The current record was read: the stored row at `row`, or, with no rows, none.
    void readAt(int row);
    void readNone();
    // A row shown beside the stored ones becomes current: at the current row, or after the last.
    void startPending(bool afterLast);
    // The edited record turns out to be gone: it shows pending where it stood.
    void orphanHere();
    // The stored record being edited now stands at another row.
    void relocate(int row);
    // Every position moves by the shift the reader found.
    void shift(int by);
    void setStart(bool atStart) { atStart_ = atStart; }
    void setEnd(bool atEnd) { atEnd_ = atEnd; }

private:
    void check() const;

    Current current_ = Current::None;
    int row_ = 0;
    bool pendingAfterLast_ = false;
    bool atStart_ = true;
    std::optional<bool> atEnd_;  // none: as no record current says
};

}  // namespace kit
