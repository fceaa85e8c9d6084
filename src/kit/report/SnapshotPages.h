#pragma once

#include <functional>
#include <list>
#include <memory>

#include "kit/report/Layout.h"
#include "kit/report/PageMaker.h"
#include "kit/report/Pages.h"
#include "kit/report/Pagination.h"

namespace kit {
class DataSet;
class Snapshot;
}  // namespace kit

namespace kit::report {

// The pages of a design over one moment of its cursor's rows. The page count follows from the
// row count; a page is laid out when it is asked for, from the rows that fall on it, and only
// the last few laid out are kept.
class SnapshotPages : public Pages {
public:
    // Throws DatabaseError when the data cannot be read or the design names a missing field.
    // keepGoing is asked now and then while a long statement runs; false stops it.
    SnapshotPages(const Layout& layout, const DataSet& cursor, std::function<bool()> keepGoing = {});
    ~SnapshotPages() override;

    int count() const override { return pagination_.pageCount(); }
    Page page(int n) override;
    // Makes the moment's rows on ahead for a few milliseconds at most.
    bool workAhead() override;

    static constexpr int kKeptPages = 8;
    static constexpr int kAheadMs = 4;
    static constexpr int kAheadRows = 64;  // made between two looks at the time

private:
    std::unique_ptr<Snapshot> snapshot_;
    Pagination pagination_;
    std::unique_ptr<PageMaker> maker_;
    std::list<std::pair<int, Page>> kept_;  // most recently used first
};

}  // namespace kit::report
