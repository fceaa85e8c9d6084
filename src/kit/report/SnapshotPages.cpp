#include "kit/report/SnapshotPages.h"

#include <QElapsedTimer>

#include "kit/store/DataSet.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/Snapshot.h"

using namespace Qt::StringLiterals;

namespace kit::report {

namespace {

// How a field item turns a row's value into text: the cursor's own field object where it has
// one, else the column's display format. A value that does not format prints as empty text.
PageMaker::FieldText fieldText(const Snapshot& snapshot, const DataSet& cursor, const QString& name) {
    const int column = snapshot.columnIndex(name);
    if (column < 0) throw DatabaseError(u"Отчёт: поле %1 не найдено"_s.arg(name));
    const Field* field = cursor.findField(name);
    const FieldType type = field && !field->isCalculated() ? field->type() : snapshot.columns()[column].type;
    // Column and type are captured by value, so the function needs neither the cursor nor its
    // field object later.
    return [column, type](const QVariantList& row) {
        try {
            return formats::displayText(type, row.value(column));
        } catch (...) {
            return QString();
        }
    };
}

}  // namespace

// The first page's rows come with the moment.
SnapshotPages::SnapshotPages(const Layout& layout, const DataSet& cursor, std::function<bool()> keepGoing)
    : snapshot_(std::make_unique<Snapshot>(cursor, std::move(keepGoing), Pagination(layout, 0).firstPageRows())),
      pagination_(layout, snapshot_->count()) {
    std::vector<PageMaker::FieldText> texts;
    for (const Item& item : layout.detail.items)
        texts.push_back(item.isField() ? fieldText(*snapshot_, cursor, item.fieldName) : PageMaker::FieldText());
    maker_ = std::make_unique<PageMaker>(layout, std::move(texts));
}

SnapshotPages::~SnapshotPages() = default;

Page SnapshotPages::page(int n) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first != n) continue;
        // Splicing relinks the node without copying the page.
        kept_.splice(kept_.begin(), kept_, it);
        return kept_.front().second;
    }
    const auto rows = snapshot_->rows(pagination_.firstRow(n), pagination_.rowCount(n));
    kept_.emplace_front(n, maker_->make(pagination_, n, rows));
    // A ninth page pushes out the one unused longest.
    if (kept_.size() > std::size_t(kKeptPages)) kept_.pop_back();
    return kept_.front().second;
}

// A few rows at a time until the tick's time is up, so that the preview answers between ticks
// however slowly the rows are made.
bool SnapshotPages::workAhead() {
    QElapsedTimer tick;
    tick.start();
    while (snapshot_->makeMore(kAheadRows))
        if (tick.elapsed() >= kAheadMs) return true;
    return false;
}

}  // namespace kit::report
