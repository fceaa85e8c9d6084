// A save that waits for a server that does not answer: after a moment a window says that the program
// waits, the program goes on answering meanwhile, and the clerk's "Отменить" ends the wait with the
// message, the new supplier still in the edits.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "PgRelay.h"
#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utpost.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/store/Aliases.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/WaitingForServer.h"
#include "support/MessageRecorder.h"
#include "support/PgServer.h"
#include "support/TempStore.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// The "Отменить" of the waiting window, when one is shown.
QPushButton* waitingWindowsCancel() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QDialog*>(top);
        if (!window || !window->isVisible()) continue;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == u"Отменить"_s) return button;
    }
    return nullptr;
}

TEST(WaitingForServer, ShowsAfterAMomentAndItsCancelEndsTheSaveWithTheEditKept) {
    TempStore store;
    PgRelay relay(PgServer::instance().cluster().socketPath());
    kit::aliases::define(data::kAlias, relay.uri(PgServer::databaseOf(store.location()), PgServer::kClerk));
    MessageRecorder messages;
    kit::ui::watchServerWaits();
    app::createWindowSet();
    ASSERT_NE(Fmpost, nullptr) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(showActive(Fmpost, Fmpost->size()));
    kit::TableCursor& post = *Fmpost->post;
    Fmpost->Button1->click();  // "Добавить запись"
    typeText(Fmpost->DBEdit1, u"77"_s);
    typeText(Fmpost->DBEdit2, u"Мой"_s);

    // The server's answers stop coming. The clerk looks for the waiting window while the save waits:
    // it is found only if the program goes on answering; the relay lets the answers go should it not.
    relay.pause(PgRelay::Way::ToClient);
    QString said;
    QTimer clerk;
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        if (QPushButton* cancel = waitingWindowsCancel()) {
            said = cancel->window()->findChild<QLabel*>()->text();
            QTest::mouseClick(cancel, Qt::LeftButton);
            clerk.stop();
        }
    });
    clerk.start(50);
    QTimer::singleShot(9000, [&] { relay.resume(); });
    Fmpost->Button4->click();
    clerk.stop();

    EXPECT_TRUE(said.contains(u"ждёт ответа сервера"_s)) << said.toStdString();
    EXPECT_EQ(waitingWindowsCancel(), nullptr) << "the waiting window stayed";
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts().first().contains(u"ожидание ответа сервера прервано"_s))
        << messages.texts().first().toStdString();
    EXPECT_EQ(post.state(), kit::DataSetState::Insert);
    EXPECT_EQ(Fmpost->DBEdit2->text(), u"Мой"_s);

    // With the server answering again, the kept edit is saved.
    relay.resume();
    messages.clear();
    Fmpost->Button4->click();
    EXPECT_EQ(store.count(u"postavshik"_s, u"PName1 = 'Мой' AND PID = 77"_s), 1)
        << messages.texts().join(u'|').toStdString();
    app::destroyWindowSet();
}

}  // namespace
