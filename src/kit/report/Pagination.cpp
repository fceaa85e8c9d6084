/*
 * Divides rows among pages by whole division of the space that the title and column header leave.
 * The constructor works out the counts once, and firstRow() and rowCount() derive their answers
 * from them.
 */
#include "kit/report/Pagination.h"

#include <algorithm>

namespace kit::report {

Pagination::Pagination(const Layout& layout, int rows) : rows_(std::max(0, rows)) {
    const Length space = layout.page.printableHeight();
    const Length detail = std::max<Length>(1, layout.detail.height);
    first_ = std::max<Length>(0, space - layout.title.height - layout.columnHeader.height) / detail;
    // A band taller than a page still gets a page of its own rather than none.
    later_ = std::max<Length>(1, std::max<Length>(0, space - layout.columnHeader.height) / detail);
    const int rest = std::max(0, rows_ - first_);
    // Rounds up: for 25 rows, 10 on the first page and 12 on later ones, rest is 15 and pages_ is
    // 1 + 26 / 12 = 3.
    pages_ = rows_ == 0 ? 1 : 1 + (rest + later_ - 1) / later_;
}

int Pagination::firstRow(int page) const {
    if (page <= 0) return 0;
    return std::min(rows_, first_ + (page - 1) * later_);
}

int Pagination::rowCount(int page) const {
    if (page < 0 || page >= pages_) return 0;
    const int perPage = page == 0 ? first_ : later_;
    return std::max(0, std::min(perPage, rows_ - firstRow(page)));
}

}  // namespace kit::report
