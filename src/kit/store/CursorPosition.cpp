/*
 * Keeps a cursor's place as a small state machine: a move aims at a row and leaves it unread, the
 * caller's read then settles it as stored or none, and a pending row overlays that place without
 * changing `row_`. Where check() runs, it follows the assignments, so a throw leaves the new
 * values in place.
 */
#include "kit/store/CursorPosition.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

bool CursorPosition::atEnd() const {
    if (!isRead()) throw std::logic_error("курсор: конец набора спрошен до чтения текущей записи");
    return atEnd_.value_or(!hasRecord());
}

// With `row_` 7 and only 5 stored rows left, the pending row shows at 5, just after them.
int CursorPosition::pendingRow(int stored) const { return pendingAfterLast_ ? stored : std::min(row_, stored); }

void CursorPosition::restart() {
    current_ = Current::Unread;
    row_ = 0;
    atStart_ = true;
    // Drops the answer of an earlier move, so an empty set reads as both at its start and at its
    // end.
    atEnd_.reset();
}

void CursorPosition::clear() {
    current_ = Current::None;
    row_ = 0;
}

void CursorPosition::aim(int row) {
    current_ = Current::Unread;
    row_ = row;
    check();
}

void CursorPosition::readAt(int row) {
    current_ = Current::Stored;
    row_ = row;
    check();
}

void CursorPosition::readNone() {
    current_ = Current::None;
    row_ = 0;
}

void CursorPosition::startPending(bool afterLast) {
    // With no record to stand before, an insert counts as an append.
    pendingAfterLast_ = afterLast || current_ == Current::None;
    current_ = Current::Pending;
    check();
}

void CursorPosition::orphanHere() {
    if (current_ != Current::Stored)
        throw std::logic_error("курсор: удалённой может оказаться только записанная запись");
    // An earlier append may have left this true, which would show the orphan after the last row.
    pendingAfterLast_ = false;
    current_ = Current::Pending;
}

// With no record current there is no place to move.
void CursorPosition::relocate(int row) {
    if (current_ != Current::Stored) throw std::logic_error("курсор: переставить можно только записанную запись");
    row_ = row;
    check();
}

void CursorPosition::shift(int by) {
    // Without rows `row_` must stay 0, or check() would throw.
    if (current_ == Current::None) return;
    row_ += by;
    check();
}

void CursorPosition::check() const {
    if (row_ < 0) throw std::logic_error("курсор: позиция перед первой записью");
    if (current_ == Current::None && row_ != 0) throw std::logic_error("курсор: позиция без записей не нулевая");
}

}  // namespace kit
