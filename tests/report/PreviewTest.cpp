// The preview as the clerk uses it: the commands, the keys and the page position in the status
// bar; where the start returns to; which window owns the preview; one moment per start.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PdfWords.h"
#include "ReportRun.h"
#include "app/Utmain.h"
#include "data/Store.h"
#include "editing/Utpost.h"
#include "editing/Uttovar.h"
#include "kit/report/Pages.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Form.h"
#include "reports/Utprintpok.h"
#include "reports/Utprintpost.h"
#include "reports/Utprintpost2.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::report::Preview;

namespace {

// Fills the goods table to a known size, so that the tests can name exact page counts and the
// goods at a page's edge. Starting a report blocks in an event loop until its preview closes, so
// the tests act on the preview from a callback or from a timer set going before the start.
class PreviewTest : public WindowSetTest {
protected:
    void SetUp() override {
        kit::ui::useProgramLook();
        // A hundred goods in all, three pages: 36 on the first, 37 on each later one.
        demoGoods = store.count(u"Tovar"_s);
        // Tops the table up to a hundred: with 10 demo goods this adds ids 100 to 189, and the
        // pages hold 36, 37 and 27.
        addGoods(100, 100 + 100 - demoGoods);
        // Comes after the inserts, so the rows are already in the store when the base class does
        // its own set-up.
        WindowSetTest::SetUp();
    }

    // Adds the ids from "from" up to but not including "to". The id goes into the name as well,
    // which lets goodsAt work a name out from a position.
    void addGoods(int from, int to) {
        for (int id = from; id < to; ++id)
            store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 1, 10, 1, 10)"_s, {id, u"Изделие-%1"_s.arg(id)});
    }
    // The name of the goods at a position of the goods report.
    QString goodsAt(int position) const { return u"Изделие-%1"_s.arg(100 + position - demoGoods); }

    // Walks down the menus one text per step, starting at the main window's menu bar, and returns
    // the command at the end of the path. Texts must match exactly. A step that is not found gives
    // nullptr, as does an empty path.
    static QAction* menuCommand(const QStringList& path) {
        QList<QAction*> actions = Fmmain->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& step : path) {
            found = nullptr;
            for (QAction* a : actions)
                if (a->text() == step) found = a;
            if (!found) return nullptr;
            // The next step searches this submenu. An action without a menu leaves the list as it
            // is, so a further step would look among its neighbours.
            if (found->menu()) actions = found->menu()->actions();
        }
        return found;
    }

    // Sends the press and release straight to the preview, whichever window has the focus.
    static void key(Preview* preview, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(preview, Qt::Key(key), modifiers);
    }

    QTemporaryDir dir;
    // The number of goods in the store before addGoods ran. goodsAt takes it off the position,
    // which holds as long as these goods come first in the report: with 10 of them, position 10 is
    // the goods with id 100.
    int demoGoods = 0;
};

TEST_F(PreviewTest, CommandsAndKeysPageThroughAndTheStatusBarSaysWhere) {
    whilePreviewed(fmprinttovar->QuickRep1, [](Preview* preview) {
        EXPECT_EQ(preview->windowTitle(), u"Print Preview"_s);
        EXPECT_TRUE(preview->isMaximized());
        EXPECT_EQ(preview->statusText(), u"Page 1 of 3"_s);
        // The steps build on one another, since each starts from the page the last one left.
        // Commands that would go past the first or last page are tried there too and must leave
        // the page as it is.
        const struct {
            std::function<void()> command;
            QString status;
        } steps[] = {
            {[&] { preview->action(u"Next page"_s)->trigger(); }, u"Page 2 of 3"_s},
            {[&] { preview->action(u"Last page"_s)->trigger(); }, u"Page 3 of 3"_s},
            {[&] { preview->action(u"Next page"_s)->trigger(); }, u"Page 3 of 3"_s},
            {[&] { preview->action(u"Previous page"_s)->trigger(); }, u"Page 2 of 3"_s},
            {[&] { preview->action(u"First page"_s)->trigger(); }, u"Page 1 of 3"_s},
            {[&] { preview->action(u"Previous page"_s)->trigger(); }, u"Page 1 of 3"_s},
            {[&] { key(preview, Qt::Key_PageDown); }, u"Page 2 of 3"_s},
            {[&] { key(preview, Qt::Key_End); }, u"Page 3 of 3"_s},
            {[&] { key(preview, Qt::Key_PageUp); }, u"Page 2 of 3"_s},
            {[&] { key(preview, Qt::Key_Home); }, u"Page 1 of 3"_s},
            {[&] { key(preview, Qt::Key_PageDown, Qt::ControlModifier); }, u"Page 3 of 3"_s},
            {[&] { key(preview, Qt::Key_PageUp, Qt::ControlModifier); }, u"Page 1 of 3"_s},
        };
        for (const auto& s : steps) {
            s.command();
            EXPECT_EQ(preview->statusText(), s.status);
            // currentPage counts from 0 and the status bar from 1, hence the added one.
            EXPECT_EQ(preview->statusText(), u"Page %1 of 3"_s.arg(preview->currentPage() + 1));
        }
    });
}

TEST_F(PreviewTest, TheStatusBarShowsTheProgressWhileTheFirstPageIsPrepared) {
    QStringList statuses;
    QTimer poll;
    // The timer runs inside the event loop of start(), so it sees the preview both before and
    // after its pages exist.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Preview* preview = fmprinttovar->QuickRep1->preview();
        if (!preview) return;
        // Notes a status just when it changes, so many ticks at "0%" leave a single entry. This
        // stands before the check for pages, so that the page position is noted as well before the
        // preview closes.
        if (statuses.isEmpty() || statuses.last() != preview->statusText()) statuses.append(preview->statusText());
        if (!preview->pages()) {
            // Printing and printer set-up wait for the pages.
            EXPECT_FALSE(preview->action(u"Print"_s)->isEnabled());
            EXPECT_FALSE(preview->action(u"Printer setup"_s)->isEnabled());
            return;
        }
        poll.stop();
        // Closing the preview is what lets start() below return.
        preview->close();
    });
    // An interval of 0 fires on each pass of the event loop; a longer one could miss the short
    // time in which "0%" shows.
    poll.start(0);
    fmprinttovar->QuickRep1->start();
    EXPECT_EQ(statuses, (QStringList{u"0%"_s, u"Page 1 of 3"_s}));
}

TEST_F(PreviewTest, TheThreeZoomsAreExclusiveAndZoomToWidthStartsPressed) {
    whilePreviewed(fmprinttovar->QuickRep1, [](Preview* preview) {
        const QString zooms[] = {u"Zoom to fit"_s, u"100%"_s, u"Zoom to width"_s};
        // Lists the zooms that are checked. Comparing the whole list with a single name shows at
        // once that the right zoom is on and that the other two are off.
        const auto pressed = [&] {
            QStringList on;
            for (const QString& z : zooms)
                if (preview->action(z)->isChecked()) on.append(z);
            return on;
        };
        EXPECT_EQ(pressed(), QStringList{u"Zoom to width"_s});
        for (const QString& z : zooms) {
            preview->action(z)->trigger();
            EXPECT_EQ(pressed(), QStringList{z});
        }
        for (const QString& hint : {u"Printer setup"_s, u"Print"_s, u"Save Report"_s, u"Load Report"_s})
            EXPECT_TRUE(preview->action(hint)->isEnabled()) << hint.toStdString();
        EXPECT_EQ(preview->closeButton()->text(), u"&Close"_s);
    });
}

TEST_F(PreviewTest, EscClosesThePreviewAndReturnsToTheWindowThatStartedIt) {
    bool returned = false;
    whileShown(Fmtovar, [&] {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Preview* preview = fmprinttovar->QuickRep1->preview();
            if (!preview || !preview->pages()) return;
            poll.stop();
            // The goods window stays usable: the preview is its own, not modal.
            EXPECT_EQ(preview->parentWidget(), Fmtovar);
            EXPECT_FALSE(preview->isModal());
            key(preview, Qt::Key_Escape);
        });
        // Must be running before the click below, which does not return until the preview has
        // closed.
        poll.start(5);
        Fmtovar->Button4->click();
        // Reached after the click has come back, so it tells that closing the preview ended the
        // start. The checks that follow see the state right after that.
        returned = true;
        EXPECT_EQ(fmprinttovar->QuickRep1->preview(), nullptr);
        EXPECT_TRUE(Fmtovar->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Fmtovar));
    });
    EXPECT_TRUE(returned);
}

// Both buttons are enabled while the preview has the focus. If they are disabled after it closes,
// the suppliers window has really been activated again, since its earlier activation can no longer
// account for it.
TEST_F(PreviewTest, TheFocusComingBackFromThePreviewIsAnActivationOfTheSuppliersWindow) {
    // The suppliers window disables "Отмена" and "Записать" at each activation.
    const auto disabled = [] { return !Fmpost->Button3->isEnabled() && !Fmpost->Button4->isEnabled(); };
    whileShown(Fmpost, [&] {
        // The first choice makes Button5 start the suppliers report, whose preview the timer waits
        // for.
        Fmpost->RadioGroup1Items->button(0)->click();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Preview* preview = Fmprintpost2->QuickRep2->preview();
            if (!preview || !preview->pages()) return;
            poll.stop();
            preview->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
            // The preview is not one of the program's forms, so no form counts as active while it
            // has the focus.
            EXPECT_EQ(kit::ui::Form::active(), nullptr);
            Fmpost->Button1->click();  // a new record: both buttons enabled
            EXPECT_FALSE(disabled());
            key(preview, Qt::Key_Escape);
        });
        poll.start(5);
        Fmpost->Button5->click();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Fmpost));
        EXPECT_EQ(kit::ui::Form::active(), Fmpost);
        EXPECT_TRUE(disabled());
        // Drops the record that Button1 began, so that the window is not left in the middle of an
        // edit.
        Fmpost->post->cancel();
    });
}

TEST_F(PreviewTest, ClosingTheWindowThatStartedThePreviewClosesItToo) {
    bool returned = false;
    whileShown(Fmtovar, [&] {
        QTimer::singleShot(0, [] {
            // Made on the heap because the lambda around it returns long before the first tick; a
            // local timer would be gone by then.
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll] {
                Preview* preview = fmprinttovar->QuickRep1->preview();
                if (!preview || !preview->pages()) return;
                // The timer cannot be deleted outright inside its own signal. It is stopped as
                // well, so that it does not fire again while the click below closes the windows.
                poll->deleteLater();
                poll->stop();
                Fmtovar->Button8->click();  // "Закрыть"
            });
            poll->start(5);
        });
        Fmtovar->Button4->click();
        // The click on Button4 returns although nobody closed the preview itself: closing its
        // owner was enough.
        returned = true;
        EXPECT_EQ(fmprinttovar->QuickRep1->preview(), nullptr);
    });
    EXPECT_TRUE(returned);
    EXPECT_FALSE(Fmtovar->isVisible());
}

TEST_F(PreviewTest, AStartWhileItsPreviewIsOpenBringsThatPreviewToTheFront) {
    whilePreviewed(fmprinttovar->QuickRep1, [](Preview* preview) {
        // Moves off the first page, so that a preview made anew by the second start would show
        // itself by its status, "Page 1 of 3".
        preview->action(u"Next page"_s)->trigger();
        fmprinttovar->QuickRep1->start();  // returns at once
        EXPECT_EQ(fmprinttovar->QuickRep1->preview(), preview);
        EXPECT_EQ(preview->statusText(), u"Page 2 of 3"_s);
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Counts the visible previews among the top-level windows, because a second one could be
        // open without the report pointing to it.
        EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                                [](QWidget* w) { return qobject_cast<Preview*>(w) && w->isVisible(); }),
                  1);
    });
}

TEST_F(PreviewTest, FromTheMainMenuASecondReportOpensOnTopAndTheFirstReturnsAfterIt) {
    QStringList order;
    whilePreviewed(fmprinttovar->QuickRep1, [&](Preview* goods) {
        // Runs inside the callback of the first preview, so the two starts are nested and must end
        // in reverse order: the warehouse report first, then the goods report.
        whilePreviewed(Fmprintsklad->QuickRep1, [&](Preview* sklad) {
            EXPECT_NE(sklad, goods);
            EXPECT_TRUE(goods->isVisible());
            order.append(u"both open"_s);
        });
        order.append(u"second returned"_s);
    });
    order.append(u"first returned"_s);
    EXPECT_EQ(order, (QStringList{u"both open"_s, u"second returned"_s, u"first returned"_s}));
}

TEST_F(PreviewTest, TheNineCommandsStartTheirReportsAndTheBuyersReportIsNotInTheMenu) {
    // One row for each way to start a report: the label, the report that must open, the command,
    // and how the first text on its first page begins.
    const struct {
        const char* where;
        kit::Report* report;
        std::function<void()> command;
        QString title;
    } commands[] = {
        {"menu suppliers", Fmprintpost2->QuickRep2,
         [] {
             menuCommand({u"Поставщик"_s, u"Отчеты"_s, u"Поставщики"_s})->trigger();
         },
         u"Поставщики"_s},
        {"menu supplier-goods", fmprintpost->QuickRep1,
         [] {
             menuCommand({u"Поставщик"_s, u"Отчеты"_s, u"Поставщик-товар"_s})->trigger();
         },
         u"Поставщик"_s},
        {"menu goods", fmprinttovar->QuickRep1,
         [] {
             menuCommand({u"Товар"_s, u"Отчет"_s})->trigger();
         },
         u"Товар"_s},
        {"menu warehouse", Fmprintsklad->QuickRep1,
         [] {
             menuCommand({u"Склад"_s, u"Отчет"_s})->trigger();
         },
         u"Склад"_s},
        {"suppliers window, suppliers", Fmprintpost2->QuickRep2,
         [] {
             Fmpost->RadioGroup1Items->button(0)->click();
             Fmpost->Button5->click();
         },
         u"Поставщики"_s},
        {"suppliers window, supplier-goods", fmprintpost->QuickRep1,
         [] {
             Fmpost->RadioGroup1Items->button(1)->click();
             Fmpost->Button5->click();
         },
         u"Поставщик"_s},
        {"goods window", fmprinttovar->QuickRep1, [] { Fmtovar->Button4->click(); }, u"Товар"_s},
    };
    for (const auto& c : commands) {
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Watches the preview of the expected report. The title alone would not do, as
            // "Поставщики" also begins with "Поставщик".
            Preview* preview = c.report->preview();
            if (!preview || !preview->pages()) return;
            poll.stop();
            shown = preview->pages()->page(0).runs.first().text.startsWith(c.title);
            preview->close();
        });
        poll.start(5);
        const QString where = QString::fromLatin1(c.where);
        // The label also decides how the row is run: these two beginnings open their window around
        // the command, and the rest run from the main menu. Keep them when changing a label.
        if (where.startsWith(u"suppliers window"_s))
            whileShown(Fmpost, c.command);
        else if (where.startsWith(u"goods window"_s))
            whileShown(Fmtovar, c.command);
        else
            c.command();
        EXPECT_TRUE(shown) << c.where;
    }
    // The warehouse and buyers windows start theirs with Fmprintsklad->QuickRep1->start() and
    // Fmprintpok->QuickRep1->start(); the menu has no command for the buyers report.
    for (QAction* top : Fmmain->menuBar()->actions()) {
        if (!top->menu()) continue;
        for (QAction* a : top->menu()->actions()) EXPECT_NE(a->text(), u"Отчет покупатели"_s);
    }
    EXPECT_EQ(menuCommand({u"Покупатель"_s, u"Отчет"_s}), nullptr);
}

// Each write adds one '*' to the goods names with ids from 100 up, so the stars on a page tell how
// many writes it has seen. One star is the moment of the first start, two the rows written while
// the preview was open.
TEST_F(PreviewTest, OneStartShowsOneMomentAndTheNextStartShowsTheNewRows) {
    const auto pageText = [](Preview* preview, int n) {
        QStringList texts;
        for (const kit::report::TextRun& run : preview->pages()->page(n).runs) texts.append(run.text);
        return texts.join(u' ');
    };
    // Starts above the fixture's ids, which stay below 200. Each write takes 80 ids and moves on
    // by 100: the goods report uses 300 and 400, the warehouse report 500 and 600.
    int from = 300;
    for (kit::Report* report : {fmprinttovar->QuickRep1, Fmprintsklad->QuickRep1}) {
        const bool warehouse = report == Fmprintsklad->QuickRep1;
        const auto write = [&] {
            addGoods(from, from + 80);
            // The warehouse report needs stock rows as well. They refer to the new goods alone, so
            // goods that got more stars in the first round do not turn up in it through these
            // rows.
            if (warehouse)
                for (int id = from; id < from + 80; ++id)
                    store.exec(u"INSERT INTO Sklad VALUES (?, ?, 1, 1, 1, 1)"_s, {id, id});
            store.exec(u"UPDATE Tovar SET TName = TName || '*' WHERE TID >= 100"_s);
            from += 100;
        };
        // With the goods report this makes 180 goods, five pages at the sizes given above; the
        // second write makes 260, eight pages.
        write();
        QString status, last;
        whilePreviewed(report, [&](Preview* preview) {
            status = preview->statusText();
            const int lastPage = preview->pages()->count() - 1;
            last = pageText(preview, lastPage);
            // The clerk or another program writes meanwhile: more rows, and changed ones.
            write();
            // Visits the pages from last to first, so that each is shown after the write. It ends
            // on the first page, where the status can be compared with the one noted at the start.
            for (int n = lastPage; n >= 0; --n) preview->showPage(n);
            EXPECT_EQ(preview->statusText(), status);
            EXPECT_EQ(pageText(preview, lastPage), last);
            // A saved report holds the same moment.
            preview->saveTo(dir.filePath(u"moment.trp"_s));
            // Loads the file just saved over the open report: the page count and the last page
            // must come back unchanged.
            preview->loadFrom(dir.filePath(u"moment.trp"_s));
            EXPECT_EQ(preview->statusText(), status);
            EXPECT_EQ(pageText(preview, lastPage), last);
        });
        // The second write had already run when the preview closed, but the text was noted before
        // it and must carry single stars.
        EXPECT_FALSE(last.contains(u"**"_s));
        whilePreviewed(report, [&](Preview* preview) {
            // The new rows change the number of pages, so the first status differs although both
            // starts show page 1.
            EXPECT_NE(preview->statusText(), status);
            bool changed = false;
            for (int n = 0; n < preview->pages()->count(); ++n)
                changed = changed || pageText(preview, n).contains(u"**"_s);
            EXPECT_TRUE(changed);
        });
    }
}

TEST_F(PreviewTest, PrinterSettingsStayWithTheReportAndPrintTheirRangeAndCopies) {
    kit::Report* report = fmprinttovar->QuickRep1;
    // Kept as a reference, so that the check after printing can tell whether the report still uses
    // this same printer object.
    QPrinter& printer = report->printer();
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    printer.setCopyCount(2);
    const QString path = dir.filePath(u"range.pdf"_s);
    printToPdf(report, path);
    EXPECT_EQ(&report->printer(), &printer);
    const PdfText pdf = readPdf(path);
    // Two pages in two copies make four. The copies come one after the other, as 2, 3, 2, 3, so
    // PDF pages 0 and 2 show report page 2, and 1 and 3 show page 3.
    ASSERT_EQ(pdf.pages, 4);
    // Pages 2 and 3 twice over: page 2 ends with the 73rd goods, page 3 starts with the 74th.
    for (int page : {0, 2}) {
        // Positions count from 0 and the first two pages hold 36 + 37 = 73 goods, so 72 is the
        // last one on page 2 and 73 the first on page 3.
        EXPECT_TRUE(pdf.find(page, goodsAt(72))) << page;
        EXPECT_FALSE(pdf.find(page, goodsAt(73))) << page;
    }
    for (int page : {1, 3}) EXPECT_TRUE(pdf.find(page, goodsAt(73))) << page;
    // The title stands on the report's first page, which is outside the printed range.
    EXPECT_FALSE(pdf.find(0, u"Товар"_s));
}

TEST_F(PreviewTest, PrinterSetupIsThePrintDialogOverTheReportsPages) {
    whilePreviewed(fmprinttovar->QuickRep1, [&](Preview* preview) {
        QString seen;
        // Queued before the command is triggered, because the dialog blocks there; the call then
        // runs in the dialog's own event loop. If no print dialog is open, "seen" stays empty and
        // the comparison below fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = u"%1-%2 range %3 file %4"_s.arg(dialog->minPage())
                       .arg(dialog->maxPage())
                       .arg(dialog->testOption(QAbstractPrintDialog::PrintPageRange))
                       .arg(dialog->testOption(QAbstractPrintDialog::PrintToFile));
            // Rejecting the dialog ends the blocked trigger() without accepting any settings.
            dialog->reject();
        });
        preview->action(u"Printer setup"_s)->trigger();
        EXPECT_EQ(seen, u"1-3 range 1 file 1"_s);
    });
}

TEST_F(PreviewTest, PrintingShowsItsProgressOnTopAndCancelStopsIt) {
    kit::Report* report = fmprinttovar->QuickRep1;
    report->printer().setOutputFormat(QPrinter::PdfFormat);
    report->printer().setOutputFileName(dir.filePath(u"cancelled.pdf"_s));
    whilePreviewed(report, [&](Preview* preview) {
        QStringList seen;
        QTimer watch;
        // Runs while print() is at work and finds the progress window by its title among the
        // visible top-level windows.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->windowTitle() != u"Printing progress"_s) continue;
                auto* bar = w->findChild<QProgressBar*>();
                auto* cancel = w->findChild<QPushButton*>();
                seen.append(u"%1 of %2, %3, on top %4"_s.arg(bar->value())
                                .arg(bar->maximum())
                                .arg(cancel->text())
                                .arg(bool(w->windowFlags() & Qt::WindowStaysOnTopHint)));
                // Waits until the bar has moved to 1, so that the cancel comes in the middle of
                // the printing and not before it.
                if (bar->value() >= 1) cancel->click();
            }
        });
        watch.start(0);
        EXPECT_FALSE(preview->print());
        // Stopped before the second printing, which it would otherwise cancel too.
        watch.stop();
        ASSERT_FALSE(seen.isEmpty());
        // The bar's value in the first entry depends on when the timer fired, so just the rest of
        // the text is checked.
        EXPECT_TRUE(seen.first().endsWith(u" of 3, Cancel, on top 1"_s)) << seen.first().toStdString();
        // Printing again goes to the end.
        report->printer().setOutputFileName(dir.filePath(u"whole.pdf"_s));
        EXPECT_TRUE(preview->print());
    });
    EXPECT_EQ(readPdf(dir.filePath(u"whole.pdf"_s)).pages, 3);
}

TEST(ReportStart, ClosingThePreviewWhileALongStatementRunsStopsItQuietly) {
    TempStore store(TempStore::Content::Empty);
    MessageRecorder messages;
    kit::QueryCursor query(nullptr, data::kAlias);
    // Counts up to 200 million, so the statement is still running when the preview is closed.
    query.setSql({u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000000)"_s,
                  u"select x from c"_s});
    kit::Report report(nullptr, &query);
    report.detail().setHeight(5).addField(u"x"_s, 0, 0);
    int eventsWhilePreparing = 0;
    bool pagesShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Preview* preview = report.preview();
        if (!preview) return;
        // Pages here mean that the close came too late. The preview is closed all the same, so
        // that start() returns and the test fails instead of hanging.
        if (preview->pages()) {
            pagesShown = true;
            preview->close();
        } else if (++eventsWhilePreparing == 2) {
            // The first events come as the preview shows; these come while the statement runs.
            preview->close();
        }
    });
    poll.start(0);
    report.start();
    EXPECT_FALSE(pagesShown);
    // At least 2, not exactly 2: the timer may fire again between the close and the moment the
    // report lets go of its preview.
    EXPECT_GE(eventsWhilePreparing, 2);
    EXPECT_EQ(report.preview(), nullptr);
    // Stopping the statement must not reach the user as an error message.
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join(u"; "_s).toStdString();
}

TEST_F(PreviewTest, ClosingTheMainWindowWhileAPreviewIsOpenEndsTheStartAndTheProgram) {
    // As in the program: the main event loop runs and the menu starts the report inside it. The
    // loop's end stays with the process, so this runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 if the menu command has returned and the report has no preview left;
    // otherwise it exits with 1. Ending through _Exit skips the destructors and exit handlers, so
    // they cannot change that result.
    EXPECT_EXIT(
        {
            bool returned = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                Preview* preview = fmprinttovar->QuickRep1->preview();
                if (!preview || !preview->pages()) return;
                poll.stop();
                Fmmain->close();
            });
            QTimer::singleShot(0, [&] {
                // Queued before exec(), so it runs once the main loop is going. The timer starts
                // ahead of the command because trigger() blocks until the preview is gone.
                poll.start(5);
                menuCommand({u"Товар"_s, u"Отчет"_s})->trigger();
                returned = true;
            });
            QApplication::exec();
            std::_Exit(returned && !fmprinttovar->QuickRep1->preview() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
