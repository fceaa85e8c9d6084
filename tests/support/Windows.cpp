/*
 * Drives real windows from test code through timers of zero interval, whose calls come once an
 * event loop runs, such as the one a modal form spins. whileShown fires once inside the form's own
 * loop; modalOpenedBy and startsSomething probe again and again while an action runs, closing
 * windows that were not there before it. The fixture creates the window set when its store and
 * recorder already exist, and destroys it before they go.
 */
#include "support/Windows.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/Utmain.h"
#include "app/WindowSet.h"
#include "kit/ui/Form.h"
#include "kit/ui/LiveWindows.h"
#include "kit/ui/MonthCalendar.h"

void whileShown(kit::ui::Form* form, const std::function<void()>& steps) {
    bool ran = false;
    QTimer shown;
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, form, [form, &steps, &ran] {
        ran = true;
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form)) << form->windowTitle().toStdString();
        steps();
        form->close();
    });
    shown.start(0);
    form->showModal();
    // A window that never ran its modal loop ran none of the steps: that is a failure, not a pass.
    EXPECT_TRUE(ran) << form->windowTitle().toStdString() << " was never shown";
}

QString modalOpenedBy(const std::function<void()>& action) {
    QString title;
    // A modal window open before the action is left alone: only a different one is closed.
    QWidget* before = QApplication::activeModalWidget();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    // The probe repeats, so a second modal window opened after the first is closed too, and its
    // title replaces the first's.
    probe.start(0);
    action();
    return title;
}

bool showActive(QWidget* window, QSize size) {
    window->resize(size);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // keyClick takes a char, which cannot hold a letter such as U+0416 (1046); such letters go
        // as text with an unknown key.
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void clickDay(kit::ui::MonthCalendar* calendar, int day) {
    ASSERT_TRUE(day >= 15 && day <= 22) << day;
    const QRect cell = calendar->dayRect(QDate(calendar->yearShown(), calendar->monthShown(), day));
    ASSERT_FALSE(cell.isEmpty()) << "day " << day << " is not shown";
    QTest::mouseClick(calendar, Qt::LeftButton, {}, cell.center());
}

bool startsSomething(const std::function<void()>& action, MessageRecorder& messages) {
    // Messages recorded earlier do not count: with 2 before the action, only a third makes the
    // result true.
    const qsizetype said = messages.messages.size();
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
    bool shown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w)) {
                shown = true;
                w->close();
            }
    });
    probe.start(0);
    action();
    return shown || messages.messages.size() > said;
}

// The windows follow other programs' commits, as the program's do.
void WindowSetTest::SetUp() {
    kit::ui::followOthersCommits();
    app::createWindowSet();
}

void WindowSetTest::TearDown() { app::destroyWindowSet(); }

QString expectStartupRefused(const QString& text) {
    MessageRecorder messages;
    EXPECT_EQ(app::run(static_cast<QApplication&>(*QCoreApplication::instance())), 1);
    EXPECT_EQ(Fmmain, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_EQ(messages.messages.size(), 1);
    // The EXPECT above does not leave the function, so an empty list must return before its first
    // element is read.
    if (messages.messages.isEmpty()) return {};
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(text)) << messages.messages[0].text.toStdString();
    return messages.messages[0].text;
}
