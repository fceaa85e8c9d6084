// Reading one moment of a cursor's rows: the rows a report asks for by position are the rows of
// the cursor's order at the moment the snapshot was made, however they are reached; and where
// rows fall on pages, checked against placing the bands one by one.

#include <gtest/gtest.h>

#include <QVariant>

#include "data/Store.h"
#include "kit/report/Pagination.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Snapshot.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

QVariantList column(const QList<QVariantList>& rows, int c) {
    QVariantList out;
    for (const QVariantList& r : rows) out.append(r.value(c));
    return out;
}

QVariantList expected(TempStore& store, const QString& sql) {
    QVariantList out;
    const int n = store.scalar(u"SELECT count(*) FROM (%1)"_s.arg(sql)).toInt();
    for (int i = 0; i < n; ++i) out.append(store.scalar(sql + u" LIMIT 1 OFFSET ?"_s, {i}));
    return out;
}

TEST(Snapshot, TableRowsByPositionFollowTheKeyOrderHoweverTheyAreReached) {
    TempStore store(TempStore::Content::Empty);
    // Keys out of insertion order, and the one blank key, which sorts first.
    for (int i = 0; i < 300; ++i)
        store.exec(u"INSERT INTO Tovar (TID, TName) VALUES (?, ?)"_s, {(i * 37) % 300 + 1, u"g%1"_s.arg(i)});
    store.exec(u"INSERT INTO Tovar (TID, TName) VALUES (NULL, 'blank')"_s);
    const QVariantList all = expected(store, u"SELECT TName FROM Tovar ORDER BY TID, rowid"_s);
    ASSERT_EQ(all.size(), 301);

    kit::TableCursor cursor(nullptr, u"Tovar.DB"_s, data::kAlias);
    kit::Snapshot snapshot(cursor);
    ASSERT_EQ(snapshot.count(), 301);
    const int name = snapshot.columnIndex(u"tname"_s);
    // Reading on, jumping back, near the end, past the end, and reading on again.
    const std::pair<int, int> reads[] = {{0, 40},   {40, 40}, {80, 37}, {10, 5},  {290, 40}, {200, 37},
                                         {237, 37}, {0, 1},   {300, 1}, {301, 5}, {150, 0}};
    for (const auto& [first, n] : reads) {
        const QVariantList got = column(snapshot.rows(first, n), name);
        EXPECT_EQ(got, all.mid(first, std::max(0, std::min(n, 301 - first)))) << "rows from " << first;
    }
}

TEST(Snapshot, LaterWritesOfOtherConnectionsAreNotSeen) {
    TempStore store(TempStore::Content::Empty);
    for (int i = 1; i <= 50; ++i) store.exec(u"INSERT INTO Tovar (TID, TName) VALUES (?, 'old')"_s, {i});
    kit::TableCursor cursor(nullptr, u"Tovar.DB"_s, data::kAlias);
    kit::Snapshot snapshot(cursor);
    // Writers go on, through the program's own connection and another one.
    store.exec(u"UPDATE Tovar SET TName = 'new'"_s);
    for (int i = 51; i <= 90; ++i) store.exec(u"INSERT INTO Tovar (TID, TName) VALUES (?, 'new')"_s, {i});
    store.exec(u"DELETE FROM Tovar WHERE TID <= 10"_s);
    EXPECT_EQ(store.count(u"Tovar"_s), 80);
    EXPECT_EQ(snapshot.count(), 50);
    const int name = snapshot.columnIndex(u"TName"_s);
    for (int first : {40, 0, 25})
        EXPECT_EQ(column(snapshot.rows(first, 10), name), QVariantList(10, u"old"_s)) << first;
}

// The rows of a statement run whole on a connection of the test's own, as texts.
QStringList runWhole(TempStore& store, const QString& sql, const QVariant& param) {
    QStringList out;
    for (const QVariantList& r : store.rows(sql, 2, {param}))
        out.append(r[0].toString() + u'/' + QString::number(r[1].toDouble()));
    return out;
}

QStringList texts(const QList<QVariantList>& rows) {
    QStringList out;
    for (const QVariantList& r : rows) out.append(r[0].toString() + u'/' + QString::number(r[1].toDouble()));
    return out;
}

TEST(Snapshot, AQueryRunsAfreshAndIsReadByRowNumberInTheOrderItWasMade) {
    TempStore store(TempStore::Content::Demo);
    kit::QueryCursor query(nullptr, data::kAlias);
    // A closing semicolon is part of the statement as the clerk may write it.
    query.setSql({u"select TName, SID from tovar, sklad"_s, u"where TID=STID and \"SKol-vo\" > ?;"_s});
    query.setParam(10);
    const QStringList all = runWhole(store, query.sql(), 10);
    ASSERT_GT(all.size(), 10);

    kit::Snapshot snapshot(query);
    store.exec(u"UPDATE Tovar SET TName = 'changed'"_s);
    ASSERT_EQ(snapshot.count(), all.size());
    const int n = int(all.size());
    // The end first, then the start, then the result made whole and read again.
    EXPECT_EQ(texts(snapshot.rows(n - 3, 3)), all.mid(n - 3));
    EXPECT_EQ(texts(snapshot.rows(0, 4)), all.mid(0, 4));
    while (snapshot.makeMore(2)) {
    }
    EXPECT_EQ(texts(snapshot.rows(0, n)), all);
}

TEST(Snapshot, AStatementThatCannotRunIsADatabaseError) {
    TempStore store(TempStore::Content::Demo);
    kit::QueryCursor query(nullptr, data::kAlias);
    query.setSql({u"select * from nowhere"_s});
    EXPECT_THROW(kit::Snapshot{query}, kit::DatabaseError);
    kit::TableCursor missing(nullptr, u"Nothing.DB"_s, data::kAlias);
    EXPECT_THROW(kit::Snapshot{missing}, kit::DatabaseError);
}

// Places the bands as the page model says, one at a time, and notes each row's page.
QList<int> placeBandByBand(const kit::report::Layout& layout, int rows) {
    QList<int> pageOfRow;
    int page = 0;
    kit::report::Length y = layout.title.height;  // from the top margin
    const kit::report::Length space = layout.page.printableHeight();
    if (rows == 0) return {};
    y += layout.columnHeader.height;
    for (int r = 0; r < rows; ++r) {
        if (space - y < layout.detail.height) {
            ++page;
            y = layout.columnHeader.height;
        }
        pageOfRow.append(page);
        y += layout.detail.height;
    }
    return pageOfRow;
}

TEST(Pagination, RowsFallOnThePagesThatPlacingTheBandsOneByOneGives) {
    using kit::report::mm;
    const struct {
        double title, header, detail;
    } designs[] = {{10.58, 7.94, 7.14}, {13.23, 9.53, 6.61}, {10.58, 9.00, 7.41}, {0, 0, 277}, {10, 10, 128.5}};
    for (const auto& d : designs) {
        kit::report::Layout layout;
        layout.title.height = mm(d.title);
        layout.columnHeader.height = mm(d.header);
        layout.detail.height = mm(d.detail);
        for (int rows : {0, 1, 2, 35, 36, 37, 38, 72, 73, 74, 110, 111, 1000}) {
            const kit::report::Pagination p(layout, rows);
            const QList<int> pageOfRow = placeBandByBand(layout, rows);
            QList<int> got;
            for (int page = 0; page < p.pageCount(); ++page) {
                EXPECT_EQ(p.firstRow(page), got.size()) << d.detail << " mm rows, " << rows << " rows, page " << page;
                for (int k = 0; k < p.rowCount(page); ++k) got.append(page);
            }
            EXPECT_EQ(got, pageOfRow) << d.detail << " mm rows, " << rows << " rows";
            EXPECT_EQ(p.pageCount(), rows == 0 ? 1 : pageOfRow.last() + 1);
        }
    }
}

}  // namespace
