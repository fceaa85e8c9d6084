// A session keeps a bounded number of statements prepared on the server however many the clerk's
// queries make: each filter of a query window reads a result of its own, under texts never seen
// before.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/Statement.h"
#include "kit/store/postgres/PgSession.h"
#include "search/Utzaptovar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// Asked on the program's own session: the server lists only a session's own statements.
int preparedOnTheSession() {
    kit::Statement& q = kit::Database::byName(data::kAlias).prepared(u"SELECT count(*) FROM pg_prepared_statements"_s);
    int n = -1;
    while (q.step()) n = q.value(0).toInt();
    q.reset();
    return n;
}

QStringList goods(kit::QueryCursor* q) {
    QStringList ids;
    for (q->first(); !q->eof(); q->next()) ids.append(q->fieldByName(u"TID"_s).displayText());
    return ids;
}

class PreparedStatements : public WindowSetTest {};

TEST_F(PreparedStatements, StayBoundedOverAThousandFiltersAndThoseGivenUpArePreparedAgain) {
    whileShown(Fmzaptovar, [&] {
        const auto filter = [](const QString& minimum) {
            Fmzaptovar->Edit1->setText(minimum);
            Fmzaptovar->Button1->click();
            return goods(Fmzaptovar->Query1);
        };
        const QStringList first = filter(u"100"_s);
        ASSERT_FALSE(first.isEmpty());
        for (int i = 0; i < 1000; ++i) filter(QString::number(i % 7 * 50));
        const int kept = preparedOnTheSession();
        EXPECT_GT(kept, 0);
        EXPECT_LE(kept, kit::postgres::Session::kPreparedKept);
        // The window's statements of the first filter were given up long since: the same rows.
        EXPECT_EQ(filter(u"100"_s), first);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    });
}

}  // namespace
