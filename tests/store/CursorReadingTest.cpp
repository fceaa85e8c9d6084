// Reading in index order, ranges, lookups, master–detail follow and query parameters.

#include <gtest/gtest.h>

#include <random>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// Invoices whose goods numbers repeat and are often blank; some invoice numbers are blank too.
class IndexOrder : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(7);
        store.exec(u"BEGIN"_s);
        for (int nid = 1; nid <= 1000; ++nid) {
            const int goods = int(random() % 40);
            store.exec(
                u"INSERT INTO Nakladnaya (NID, NtID) VALUES (?, ?)"_s,
                {nid == 500 ? QVariant() : QVariant(double(nid)), goods < 6 ? QVariant() : QVariant(double(goods))});
        }
        store.exec(u"COMMIT"_s);
        expected = rowidsInOrder();
    }

    // The invoices' rows in the engine's order of the goods number index.
    QList<qint64> rowidsInOrder() {
        QList<qint64> rowids;
        for (const QVariantList& row :
             store.rows(u"SELECT rowid FROM Nakladnaya ORDER BY NtID NULLS FIRST, NID NULLS FIRST, rowid"_s, 1))
            rowids.append(row.first().toLongLong());
        return rowids;
    }

    qint64 currentRowid(kit::TableCursor& c) {
        return store
            .scalar(u"SELECT rowid FROM Nakladnaya WHERE NID IS NOT DISTINCT FROM ? AND NtID IS NOT DISTINCT FROM ?"_s,
                    {c.fieldByName(u"NID"_s).value(), c.fieldByName(u"NtID"_s).value()})
            .toLongLong();
    }

    TempStore store{TempStore::Content::Empty};
    QList<qint64> expected;
};

TEST_F(IndexOrder, ForwardBackwardAndJumpsMeetTheSameRowsAsTheEngine) {
    kit::TableCursor nakl(nullptr, u"Nakladnaya.DB"_s, data::kAlias);
    nakl.setIndexFieldNames(u"NtID"_s);
    nakl.open();
    ASSERT_EQ(nakl.recordCount(), 1000);

    QList<qint64> forward;
    for (nakl.first(); !nakl.eof(); nakl.next()) forward.append(currentRowid(nakl));
    EXPECT_EQ(forward, expected);

    QList<qint64> backward;
    for (nakl.last(); !nakl.bof(); nakl.prior()) backward.prepend(currentRowid(nakl));
    EXPECT_EQ(backward, expected);

    for (int pos : {999, 3, 640, 641, 0, 500, 130}) {
        nakl.moveTo(pos);
        EXPECT_EQ(currentRowid(nakl), expected[pos]) << "at " << pos;
    }
}

// Posting a change that keeps the record's place, and deleting, leave the cursor where it was and
// the order as the engine has it.
TEST_F(IndexOrder, EditsAndDeletesInTheMiddleKeepTheOrder) {
    kit::TableCursor nakl(nullptr, u"Nakladnaya.DB"_s, data::kAlias);
    nakl.setIndexFieldNames(u"NtID"_s);
    nakl.open();

    nakl.moveTo(640);
    nakl.edit();
    nakl.fieldByName(u"NCena"_s).setValue(12.5);
    nakl.post();
    EXPECT_EQ(nakl.recNo(), 640);
    EXPECT_EQ(currentRowid(nakl), expected[640]);
    EXPECT_EQ(store.scalar(u"SELECT NCena FROM Nakladnaya WHERE rowid = ?"_s, {expected[640]}).toDouble(), 12.5);

    // A changed goods number moves the invoice to its new place.
    nakl.edit();
    nakl.fieldByName(u"NtID"_s).setValue(1000.0);
    nakl.post();
    EXPECT_EQ(nakl.recNo(), 999);

    nakl.moveTo(300);
    nakl.remove();
    EXPECT_EQ(nakl.recordCount(), 999);
    const QList<qint64> now = rowidsInOrder();
    EXPECT_EQ(currentRowid(nakl), now[300]);
    QList<qint64> forward;
    for (nakl.first(); !nakl.eof(); nakl.next()) forward.append(currentRowid(nakl));
    EXPECT_EQ(forward, now);
}

class Suppliers : public ::testing::Test {
protected:
    void SetUp() override {
        store.exec(
            u"INSERT INTO postavshik (PID, PName1, PEMail) VALUES (1, 'Иванов', 'iv@a.ru'), (2, 'Петров', NULL), "
            u"(3, 'Сидоров', 'sid@a.ru'), (4, 'Орлов', NULL), (5, 'Зайцев', 'z@a.ru')"_s);
        store.exec(
            u"INSERT INTO Tovar (TID, TName, TPID) VALUES (12, 'Клей', 1), (10, 'Бумага', 1), (11, 'Ручка', 1), "
            u"(20, 'Мыло', 3)"_s);
        post.setIndexFieldNames(u"PID"_s);
        post.open();
    }

    QList<double> numbers() {
        QList<double> list;
        for (post.first(); !post.eof(); post.next()) list.append(post.fieldByName(u"PID"_s).asFloat());
        return list;
    }

    TempStore store{TempStore::Content::Empty};
    kit::TableCursor post{nullptr, u"postavshik.DB"_s, data::kAlias};
};

TEST_F(Suppliers, RangeHoldsTheRowsWithinItsBounds) {
    struct Case {
        QString low, high;
        QList<double> rows;
    };
    const Case cases[] = {
        {u"2"_s, u"4"_s, {2, 3, 4}}, {u"5"_s, u"3"_s, {}},    {u"3"_s, u"3"_s, {3}},
        {u""_s, u"2"_s, {1, 2}},     {u"4"_s, u""_s, {4, 5}}, {u" 2,5 "_s, u"4"_s, {3, 4}},
    };
    for (const Case& c : cases) {
        post.setRange(c.low, c.high);
        EXPECT_EQ(numbers(), c.rows) << c.low.toStdString() << ".." << c.high.toStdString();
    }
    // A bound that is not a number is refused and the range stays as it was.
    EXPECT_THROW(post.setRange(u"x"_s, u"5"_s), kit::DatabaseError);
    EXPECT_EQ(numbers(), (QList<double>{3, 4}));
    post.cancelRange();
    EXPECT_EQ(numbers().size(), 5);
}

TEST_F(Suppliers, LookupFindsByValueWithFieldNamesInAnyCaseAndLeavesTheCurrentRecord) {
    post.moveTo(1);
    const auto found = post.lookup(u"pid"_s, 3, {u"PName1"_s, u"PEmail"_s});
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)[0].toString(), u"Сидоров"_s);
    EXPECT_EQ((*found)[1].toString(), u"sid@a.ru"_s);
    EXPECT_FALSE(post.lookup(u"PID"_s, 7, {u"PName1"_s}));
    EXPECT_EQ(post.fieldByName(u"PID"_s).asFloat(), 2.0);
    EXPECT_THROW(post.lookup(u"PID"_s, 3, {u"PName9"_s}), kit::DatabaseError);
}

TEST_F(Suppliers, DetailFollowsTheMasterInIndexOrder) {
    kit::TableCursor tovar(nullptr, u"Tovar.DB"_s, data::kAlias);
    tovar.setIndexName(u"TPID"_s);
    tovar.setMaster(&post, u"PID"_s);
    tovar.open();
    kit::Field& tid = tovar.fieldByName(u"TID"_s);

    // Goods of one supplier come in key order: the first one is 10, not 12.
    EXPECT_EQ(tovar.recordCount(), 3);
    EXPECT_EQ(tid.asFloat(), 10.0);

    post.next();
    EXPECT_TRUE(tovar.isEmpty());
    EXPECT_TRUE(tid.isNull());

    // A new detail record takes its link from the master.
    tovar.append();
    EXPECT_EQ(tovar.fieldByName(u"TPID"_s).asFloat(), 2.0);
    tovar.fieldByName(u"TID"_s).setValue(30);

    // The detail settles before the master moves.
    post.next();
    EXPECT_EQ(store.count(u"Tovar"_s, u"TID = 30 AND TPID = 2"_s), 1);
    EXPECT_EQ(tid.asFloat(), 20.0);

    // An untouched new detail record is dropped when the master moves.
    tovar.append();
    post.prior();
    EXPECT_EQ(store.count(u"Tovar"_s), 5);
}

TEST_F(Suppliers, HostileQueryParametersFindNothingAndChangeNothing) {
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({u"select * from postavshik"_s, u"where PName1 = :surname"_s});
    for (const QString& hostile :
         {u"x'; DROP TABLE postavshik; --"_s, u"' OR '1'='1"_s, u"Иванов' --"_s, u"\"; DELETE FROM Tovar; /*"_s}) {
        q.close();
        q.setParam(hostile);
        q.open();
        EXPECT_EQ(q.recordCount(), 0) << hostile.toStdString();
    }
    EXPECT_EQ(store.count(u"postavshik"_s), 5);
    EXPECT_EQ(store.count(u"Tovar"_s), 4);

    q.close();
    q.setParam(u"Иванов"_s);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

// A query holds its result as of its last run, keeps the store's types and refuses changes.
TEST_F(Suppliers, QueryHoldsItsResultAsOfItsLastRun) {
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({u"Select * From postavshik, tovar"_s, u"Where PID=TPID"_s, u"Order by PID"_s});
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    store.exec(u"DELETE FROM Tovar WHERE TID = 20"_s);
    EXPECT_EQ(q.recordCount(), 4);
    q.last();
    EXPECT_EQ(q.fieldByName(u"tname"_s).asString(), u"Мыло"_s);
    EXPECT_THROW(q.edit(), kit::DatabaseError);
    q.close();
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(Suppliers, QueryCalculatesItsFieldsForEveryRowItReads) {
    store.exec(u"UPDATE Tovar SET \"TKol-vo\" = TID, TCena = 0.5"_s);
    kit::QueryCursor q(nullptr, data::kAlias);
    q.setSql({u"select * from postavshik, tovar"_s, u"where PID=TPID"_s, u"order by TID"_s});
    kit::Field& tid = q.addField(u"TID"_s);
    kit::Field& quantity = q.addField(u"TKol-vo"_s);
    kit::Field& price = q.addField(u"TCena"_s, kit::FieldType::Currency);
    kit::Field& sum = q.addCalcField(u"TSum"_s, kit::FieldType::Currency);
    q.setOnCalcFields([&] { sum.setAsFloat(quantity.asFloat() * price.asFloat()); });
    q.open();
    QList<double> sums;
    for (q.first(); !q.eof(); q.next()) sums.append(sum.asFloat());
    EXPECT_EQ(sums, (QList<double>{5, 5.5, 6, 10}));
    // A row that is not current is calculated as well when it is shown.
    EXPECT_EQ(q.displayValue(1, sum).toDouble(), 5.5);
    EXPECT_EQ(tid.asFloat(), 20.0);
}

}  // namespace
