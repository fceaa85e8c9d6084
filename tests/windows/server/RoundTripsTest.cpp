// The clerk's actions on an office across a network cost no more round trips than they do now: the
// relay between the program and the server counts the flights the program waited for. Start-up
// makes two sessions, each sending its settings, its version and the catalog it checks in its first
// flight, and reads every window's first rows and every query's shape; a post waits for its write
// and then for its commit. A read's commit, which nothing waits for, may go alone once the program
// is back at its event loop: the relay counts it as a flight then.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include "PgRelay.h"
#include "app/Utmain.h"
#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utnakl.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/Aliases.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/SpinEdit.h"
#include "search/Utpoisk1.h"
#include "search/Utzaptovar.h"
#include "support/MessageRecorder.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

// What an action posted runs, and what it changed is painted.
void settled() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct Action {
    const char* name;
    std::function<void()> before;  // not counted
    std::function<void()> action;
    int roundTrips;  // at most
};

void PrintTo(const Action& a, std::ostream* os) { *os << a.name; }

// An office of a few thousand invoices, enough that the far positions are estimates and the ends
// are counted, as on a large one.
class RoundTrips : public ::testing::TestWithParam<Action> {
protected:
    static void SetUpTestSuite() {
        store_ = new TempStore(TempStore::Content::Demo);
        server().exec(server().asRole(store_->location(), PgServer::kOwner),
                      u"INSERT INTO nakladnaya (nid, ndate, npokid, ntid, \"nkol-vo\", ncena, nsum) "
                      u"SELECT 100000 + i, DATE '2024-01-01' + i % 300, 1 + i % 5, 1 + i % 40, 1 + i % 9, 10, "
                      u"10 * (1 + i % 9) FROM generate_series(1, 5000) AS i"_s);
        relay_ = new PgRelay(server().cluster().socketPath());
        kit::aliases::define(data::kAlias, relay_->uri(PgServer::databaseOf(store_->location()), PgServer::kClerk));
    }
    static void TearDownTestSuite() {
        app::destroyWindowSet();
        delete relay_;
        delete store_;
    }

    static TempStore* store_;
    static PgRelay* relay_;
};

TempStore* RoundTrips::store_ = nullptr;
PgRelay* RoundTrips::relay_ = nullptr;

kit::DBGrid* grid() { return Fmnakl->DBGrid1; }

void startUp() {
    app::createWindowSet();
    ASSERT_TRUE(showActive(Fmmain, Fmmain->size()));
    settled();
}

void invoicesShown() {
    if (!Fmmain) startUp();
    if (Fmnakl->isVisible()) return;
    ASSERT_TRUE(showActive(Fmnakl, Fmnakl->size()));
    settled();
    grid()->setFocus();
}

void atFirstInvoice() {
    invoicesShown();
    press(grid(), Qt::Key_Home, Qt::ControlModifier);
    settled();
}

TEST_P(RoundTrips, OfTheAction) {
    MessageRecorder messages;
    if (GetParam().before) GetParam().before();
    settled();
    relay_->resetCounts();
    GetParam().action();
    settled();
    const int flights = relay_->counts().flights;
    RecordProperty("flights", flights);
    EXPECT_LE(flights, GetParam().roundTrips);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
}

const Action kActions[] = {
    {"StartUp", [] { app::destroyWindowSet(); }, startUp, 24},
    {"OpenAWindow",
     [] {
         if (!Fmmain) startUp();
         Fmnakl->close();
     },
     invoicesShown, 0},
    {"Step", atFirstInvoice, [] { press(grid(), Qt::Key_Down); }, 0},
    {"CtrlEnd", atFirstInvoice, [] { press(grid(), Qt::Key_End, Qt::ControlModifier); }, 1},
    {"Drag", atFirstInvoice, [] { grid()->rowBar()->setValue(grid()->rowBar()->maximum() / 2); }, 1},
    {"FirstKeystroke", atFirstInvoice,
     [] {
         Fmnakl->DBEdit5->setFocus();
         QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, u"5"_s);
         QApplication::sendEvent(Fmnakl->DBEdit5, &key);
     },
     1},
    {"Post",
     [] {
         atFirstInvoice();
         typeText(Fmnakl->DBEdit5, u"7"_s);
     },
     [] { Fmnakl->nakl->post(); }, 4},
    {"Append",
     [] {
         atFirstInvoice();
         press(grid(), Qt::Key_End, Qt::ControlModifier);
         Fmnakl->Button1->click();
         settled();
         typeText(Fmnakl->DBEdit1, u"900001"_s);
         typeText(Fmnakl->DBEdit2, u"15.03.2024"_s);
         typeText(Fmnakl->DBEdit3, u"1"_s);
         typeText(Fmnakl->DBEdit4, u"2"_s);
         typeText(Fmnakl->DBEdit5, u"3"_s);
         typeText(Fmnakl->DBEdit6, u"120"_s);
         typeText(Fmnakl->DBEdit7, u"360"_s);
     },
     [] { Fmnakl->Button1->click(); }, 9},
    {"QueryFilter",
     [] {
         if (!Fmmain) startUp();
         ASSERT_TRUE(showActive(Fmzaptovar, Fmzaptovar->size()));
         Fmzaptovar->Edit1->setText(u"100"_s);
     },
     [] { Fmzaptovar->Button1->click(); }, 3},
    {"Lookup",
     [] {
         if (!Fmmain) startUp();
         ASSERT_TRUE(showActive(Fmpoisk1, Fmpoisk1->size()));
         Fmpoisk1->SpinEdit1->setValue(2);
     },
     [] { Fmpoisk1->Button1->click(); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Actions, RoundTrips, ::testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
