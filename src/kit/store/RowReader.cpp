#include "kit/store/RowReader.h"

#include <algorithm>
#include <cmath>

#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/ReadTransaction.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

constexpr int kBlock = 64;            // rows per read
constexpr int kMaxHeld = 4 * kBlock;  // rows held around the current position
constexpr int kNearEnd = 4 * kBlock;  // rows counted from an end before a position is estimated
constexpr int kJump = kBlock / 2;     // rows read at a jump: a screen's worth
constexpr int kAll = 0;               // a count without a cap

}  // namespace

RowReader::RowReader(Database& db, const TableInfo& table, QList<int> order) : query_(db, table, std::move(order)) {}

void RowReader::setLinkValue(std::optional<QVariant> value) {
    query_.setLinkValue(std::move(value));
    invalidate();
}

void RowReader::setRange(std::optional<QVariant> low, std::optional<QVariant> high) {
    query_.setRange(std::move(low), std::move(high));
    invalidate();
}

void RowReader::clearRange() {
    query_.clearRange();
    invalidate();
}

void RowReader::invalidate() {
    count_ = -1;
    bounds_.reset();
    cache_.clear();
    cacheStart_ = 0;
    exact_ = true;
}

// Exact: the ledger's count of a whole table is one lookup; a filtered one is counted in its range.
int RowReader::count() {
    if (count_ >= 0) return count_;
    const Database::Ledger* ledger = query_.filtered() || dense_ ? nullptr : query_.database().ledger(table().name);
    count_ = ledger ? ledger->rows : query_.count();
    return count_;
}

int RowReader::takeShift() { return std::exchange(shift_, 0); }

void RowReader::hold(const QList<Row>& rows, int start, bool exact) {
    cache_.assign(rows.begin(), rows.end());
    cacheStart_ = start;
    exact_ = exact;
}

// The held rows turn out to start at a known place: an end of the order, or a count.
void RowReader::placeAt(int start) {
    shift_ += start - cacheStart_;
    cacheStart_ = start;
    exact_ = true;
}

// --- reading --------------------------------------------------------------------------------

// When the held rows find their exact places on the way (an end of the order was reached), the
// position asked for moves with them: the row returned is the one the caller meant.
Row* RowReader::tryAt(int pos) {
    if (pos < 0 || (count_ >= 0 && pos >= count_)) return nullptr;
    const bool near = !cache_.empty() && pos >= cacheStart_ - kBlock && pos < cacheStart_ + int(cache_.size()) + kBlock;
    if (!near) {
        if (pos < kBlock) {
            loadFirst();
        } else {
            const int n = count();
            if (pos >= n) return nullptr;
            if (pos >= n - kBlock)
                loadLast();
            else
                loadFar(pos);
        }
        if (cache_.empty()) return nullptr;
    }
    while (pos < cacheStart_ || pos >= cacheStart_ + int(cache_.size())) {
        const int shifted = shift_;
        const bool more = pos >= cacheStart_ ? extendForward() : extendBackward();
        pos += shift_ - shifted;
        if (!more) break;
    }
    if (pos < cacheStart_ || pos >= cacheStart_ + int(cache_.size())) return nullptr;
    return &cache_[pos - cacheStart_];
}

Row* RowReader::moveTo(int pos) {
    movingTo_ = pos;
    struct Moved {
        std::optional<int>& moving;
        ~Moved() { moving.reset(); }
    } moved{movingTo_};
    return tryAt(pos);
}

void RowReader::told(const KeysetQuery::Read& read, int pos) {
    if (movingTo_ == pos) tell(read);
}

void RowReader::tell(const KeysetQuery::Read& read) {
    if (onMoveRead_ && query_.database().acrossNetwork()) onMoveRead_(read);
}

Row& RowReader::at(int pos) {
    if (Row* row = tryAt(pos)) return *row;
    throw DatabaseError(u"Таблица %1: запись %2 не найдена, таблица изменилась"_s.arg(table().name).arg(pos + 1));
}

void RowReader::readFirstAhead() {
    if (!cache_.empty() || dense_) return;
    query_.start(query_.firstRead(kBlock));
}

bool RowReader::readFirstLinkedAhead(const KeysetQuery::Read& value) {
    if (dense_) return false;
    query_.startLinkedFirst(value, kBlock);
    return true;
}

bool RowReader::hasLinkedAhead() const { return query_.hasLinkedAhead(); }

void RowReader::dropLinkedAhead() { query_.dropLinkedAhead(); }

bool RowReader::holdLinkedFirst(const QVariant& value) {
    const std::optional<QList<Row>> rows = query_.takeLinkedFirst(value);
    if (!rows) return false;
    query_.setLinkValue(value);
    invalidate();
    hold(*rows, 0, true);
    if (rows->size() < kBlock) count_ = int(rows->size());
    return true;
}

void RowReader::loadFirst() {
    const KeysetQuery::Read read = dense_ ? query_.fromRead(0, kBlock) : query_.firstRead(kBlock);
    told(read, 0);
    const QList<Row> rows = query_.rows(read);
    hold(rows, 0, true);
    if (rows.size() < kBlock) count_ = int(rows.size());
}

// The last rows come nearest the end first.
void RowReader::loadLast() {
    const int n = count();
    const KeysetQuery::Read read = query_.lastRead(kBlock);
    told(read, n - 1);
    QList<Row> rows = query_.rows(read);
    std::reverse(rows.begin(), rows.end());
    hold(rows, n - int(rows.size()), true);
}

// A far move to a known position reads it from the nearer end of the order, exactly, at the cost of
// the distance. A query's result has its positions as row ids.
void RowReader::loadFar(int pos) {
    if (dense_) {
        hold(query_.fromRowid(pos, kBlock), pos, true);
        return;
    }
    const int n = count();
    const int start = std::max(0, std::min(pos - kBlock / 2, n - kBlock));
    if (start > n / 2) {
        QList<Row> rows = query_.lastAtOffset(std::max(0, n - (start + kBlock)), std::min(kBlock, n - start));
        hold(rows, start, true);
    } else {
        hold(query_.atOffset(start, kBlock), start, true);
    }
}

// A jump lands at a key interpolated over the order's first column, which then stands at the asked
// position as an estimate: the cost is one block, wherever it is. An order whose first column holds
// no numbers is read at its position instead.
Row* RowReader::jump(int pos) {
    const bool near = !cache_.empty() && pos >= cacheStart_ - kBlock && pos < cacheStart_ + int(cache_.size()) + kBlock;
    const int n = count();
    if (near || dense_ || pos < kBlock || pos >= n - kBlock) return tryAt(pos);
    const double fraction = double(pos) / std::max(1, n - 1);
    QList<Row> rows;
    if (!bounds_ && query_.leadIsNumber() && query_.database().acrossNetwork()) {
        // Across a network the bounds and the rows at the key between them go in one round trip.
        query_.startBounds();
        const KeysetQuery::Read read = query_.fromFractionRead(fraction, kJump);
        tell(read);
        rows = query_.rows(read);
        if (!leadBounds()) return tryAt(pos);
    } else {
        // At hand, the bounds and the rows are read in one transaction, the file's lock taken once.
        std::unique_ptr<ReadTransaction> together;
        if (!query_.database().acrossNetwork()) together = std::make_unique<ReadTransaction>(query_.database());
        const auto bounds = leadBounds();
        if (!bounds) return tryAt(pos);
        const KeysetQuery::Read read =
            query_.fromRead(bounds->first + fraction * (bounds->second - bounds->first), kJump);
        tell(read);
        rows = query_.rows(read);
    }
    if (rows.isEmpty()) return tryAt(n - 1);
    hold(rows, std::clamp(pos, 0, n - int(rows.size())), false);
    return &cache_[pos - cacheStart_];
}

bool RowReader::extendForward() {
    const QList<Row> rows = query_.after(cache_.back(), kBlock);
    if (rows.size() < kBlock) {
        // The end of the order: the last held row is the last row.
        const int end = cacheStart_ + int(cache_.size() + rows.size());
        if (!exact_)
            placeAt(count() - int(cache_.size() + rows.size()));
        else
            count_ = end;
    }
    if (rows.isEmpty()) return false;
    cache_.insert(cache_.end(), rows.begin(), rows.end());
    while (int(cache_.size()) > kMaxHeld) {
        cache_.pop_front();
        ++cacheStart_;
    }
    return true;
}

bool RowReader::extendBackward() {
    if (exact_ && cacheStart_ == 0) return false;
    const QList<Row> rows = query_.before(cache_.front(), kBlock);
    // The start of the order: the first held row is the first row.
    if (rows.size() < kBlock && (!exact_ || cacheStart_ != int(rows.size()))) placeAt(int(rows.size()));
    if (rows.isEmpty()) return false;
    for (const Row& r : rows) cache_.push_front(r);
    cacheStart_ -= int(rows.size());
    while (int(cache_.size()) > kMaxHeld) cache_.pop_back();
    return true;
}

// --- positions ------------------------------------------------------------------------------

int RowReader::makeExact() {
    if (exact_ || cache_.empty()) return 0;
    const ReadTransaction together = query_.together();
    const int before = shift_;
    const int n = count();
    const Row& front = cache_.front();
    placeAt(cacheStart_ < n / 2 ? query_.countBefore(front, kAll) : n - 1 - query_.countAfter(front, kAll));
    return shift_ - before;
}

// Read once, until the rows change: a drag asks for them at every step.
std::optional<std::pair<double, double>> RowReader::leadBounds() {
    if (!bounds_) bounds_ = query_.leadBounds();
    return *bounds_;
}

int RowReader::estimate(const Row& row) {
    const int n = count();
    const auto bounds = leadBounds();
    bool number = false;
    const double lead = query_.lead(row).toDouble(&number);
    if (!bounds || !number || bounds->second <= bounds->first) return n / 2;
    const double fraction = std::clamp((lead - bounds->first) / (bounds->second - bounds->first), 0.0, 1.0);
    return int(std::lround(fraction * (n - 1)));
}

int RowReader::locate(const Row& row, bool ownChange) {
    const ReadTransaction together = query_.together();
    count_ = -1;
    bounds_.reset();
    const int n = count();
    // A change of this cursor's own moves only the rows between the record's old and new places:
    // inside the held block, that is arithmetic.
    if (ownChange && !cache_.empty()) {
        std::erase_if(cache_, [&](const Row& held) { return held.rowid == row.rowid; });
        if (!cache_.empty() && query_.compare(cache_.front(), row) < 0 && query_.compare(row, cache_.back()) < 0) {
            const auto at = std::find_if(cache_.begin(), cache_.end(),
                                         [&](const Row& held) { return query_.compare(row, held) < 0; });
            const int pos = cacheStart_ + int(at - cache_.begin());
            cache_.insert(at, row);
            while (int(cache_.size()) > kMaxHeld) {
                if (pos - cacheStart_ > int(cache_.size()) / 2) {
                    cache_.pop_front();
                    ++cacheStart_;
                } else {
                    cache_.pop_back();
                }
            }
            return pos;
        }
    }
    // Elsewhere: counted from an end when it is near one, estimated when it is near neither. Across
    // a network all it may read goes in one round trip with the rows around it.
    struct Forget {
        KeysetQuery& query;
        ~Forget() { query.forgetPlaceReads(); }
    } forget{query_};
    if (query_.database().acrossNetwork()) query_.startPlaceOf(row, kNearEnd, kBlock / 2, kBlock / 2);
    int pos;
    bool exact = true;
    if (const int after = query_.countAfter(row, kNearEnd); after < kNearEnd) {
        pos = n - 1 - after;
    } else if (const int before = query_.countBefore(row, kNearEnd); before < kNearEnd) {
        pos = before;
    } else {
        pos = std::clamp(estimate(row), kNearEnd, n - 1 - kNearEnd);
        exact = false;
    }
    KeysetQuery::Around around = query_.around(row, kBlock / 2, kBlock / 2);
    QList<Row>& rows = around.before;
    std::reverse(rows.begin(), rows.end());
    const int start = pos - int(rows.size());
    rows.append(row);
    rows += around.after;
    hold(rows, start, exact);
    return pos;
}

// After another program's commit: the record and the rows a screen's worth around it are read
// again, in one statement while its place in the order stays, and the count looked up; the record
// keeps its place as an estimate, exact where the rows reach an end. A screen's worth on each side
// holds the rows that were shown however the rows between them and the record came and went, so
// that the screen can stay as it was; one row more tells whether an end is there.
std::optional<int> RowReader::reread(const Row& shown, int pos, int above, int below) {
    const ReadTransaction together = query_.together();
    count_ = -1;
    bounds_.reset();
    const int n = count();
    const int reach = above + below + 1;
    KeysetQuery::Around around = query_.around(shown, reach + 1, reach + 1);
    if (!around.stored || !query_.accepts(*around.stored)) return std::nullopt;
    const Row& row = *around.stored;
    if (query_.compare(row, shown) != 0) around = query_.around(row, reach + 1, reach + 1);
    QList<Row>& before = around.before;
    const QList<Row>& after = around.after;
    bool exact = false;
    if (before.size() <= reach) {
        pos = int(before.size());
        exact = true;
    } else if (after.size() <= reach) {
        pos = n - 1 - int(after.size());
        exact = true;
    } else {
        pos = std::clamp(pos, int(before.size()), n - 1 - int(after.size()));
    }
    const int start = pos - int(before.size());
    std::reverse(before.begin(), before.end());
    before.append(row);
    before += after;
    hold(before, start, exact);
    return pos;
}

std::optional<int> RowReader::heldPosition(qint64 rowid) const {
    for (std::size_t i = 0; i < cache_.size(); ++i)
        if (cache_[i].rowid == rowid) return cacheStart_ + int(i);
    return std::nullopt;
}

bool RowReader::replace(const Row& row) {
    for (Row& held : cache_) {
        if (held.rowid != row.rowid) continue;
        for (int c : order())
            if (compareValues(held.values.value(c), row.values.value(c)) != 0) return false;
        held = row;
        return true;
    }
    return false;
}

void RowReader::forget(qint64 rowid) {
    const auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Row& held) { return held.rowid == rowid; });
    if (it == cache_.end()) {
        invalidate();
        return;
    }
    cache_.erase(it);
    if (count_ > 0) --count_;
}

}  // namespace kit
