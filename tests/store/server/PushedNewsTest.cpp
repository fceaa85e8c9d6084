// Other clerks' commits reach the program as the server announces them: an open window that waits
// for its clerk sends the server nothing, however long, and a commit of another clerk brings its
// cursor up to date with the reads of its rows and no question whether anything changed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>

#include "PgRelay.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/LiveWindows.h"
#include "support/News.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void idleFor(std::chrono::milliseconds time) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < time.count()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(PushedNews, AWaitingWindowSendsNothingAndAnotherClerksCommitIsReadWithoutAsking) {
    kit::ui::followOthersCommits();
    TempStore store{TempStore::Content::Empty, true};
    store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (1, 'Иванов'), (2, 'Петров')"_s);
    PgRelay relay{PgServer::instance().cluster().socketPath()};
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    QWidget window;
    auto& suppliers = *new kit::TableCursor(&window, u"postavshik.DB"_s, data::kAlias);
    suppliers.setIndexFieldNames(u"PID"_s);
    suppliers.open();
    window.show();
    idleFor(300ms);  // a commit's answer not waited for is taken meanwhile

    relay.resetCounts();
    idleFor(1500ms);
    for (int i = 0; i < 20; ++i) suppliers.resyncIfStale();  // looks of windows coming to the front
    EXPECT_EQ(relay.counts().toServer, 0) << "the program asked the server while nothing happened";

    store.exec(u"UPDATE postavshik SET PName1 = 'Орлов' WHERE PID = 1"_s);
    ASSERT_TRUE(broughtUpToDate(suppliers)) << "the announcement of the commit was not taken";
    EXPECT_EQ(suppliers.fieldByName(u"PName1"_s).asString(), u"Орлов"_s);
    idleFor(300ms);  // the read's commit, not waited for, goes meanwhile: a flight of its own
    const int reads = relay.counts().flights;
    EXPECT_GE(reads, 1);

    // One commit is read once, however many looks follow it.
    idleFor(500ms);
    for (int i = 0; i < 20; ++i) suppliers.resyncIfStale();
    EXPECT_EQ(relay.counts().flights, reads) << "the same commit was read again";
}

}  // namespace
