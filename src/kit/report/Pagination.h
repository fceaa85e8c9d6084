#pragma once

#include "kit/report/Layout.h"

namespace kit::report {

// Where rows fall on pages. Band heights are fixed, so this follows from the row count alone:
// the title and the column header on the first page, the column header again at the top of
// every later page, and a detail band wherever the space left on the page still holds one.
class Pagination {
public:
    Pagination(const Layout& layout, int rows);

    int pageCount() const { return pages_; }
    // Rows first .. first + count - 1 fall on page (0-based). With no rows the first page holds
    // one empty detail band and no column header.
    int firstRow(int page) const;
    int rowCount(int page) const;
    int rows() const { return rows_; }
    // The rows the first page holds when there are as many.
    int firstPageRows() const { return first_; }

private:
    int rows_;
    int first_ = 0;  // rows on the first page
    int later_ = 1;  // rows on every later page
    int pages_ = 1;
};

}  // namespace kit::report
