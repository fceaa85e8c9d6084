// The deepest chain of windows: the main window opens the invoice window, which opens the
// warehouse window, which opens the goods window; they close in turn, and each opener is as it was.

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Utmain.h"
#include "editing/Utnakl.h"
#include "editing/Utsklad.h"
#include "editing/Uttovar.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/MonthCalendar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;

namespace {

using WindowChain = WindowSetTest;

// Runs the steps inside the modal window that the opening action shows, once it is the one on top.
void inside(kit::ui::Form* window, const std::function<void()>& open, const std::function<void()>& steps) {
    bool ran = false;
    QTimer::singleShot(0, window, [&] {
        ran = true;
        EXPECT_EQ(QApplication::activeModalWidget(), window) << window->windowTitle().toStdString();
        steps();
    });
    open();
    EXPECT_TRUE(ran) << window->windowTitle().toStdString() << " was not shown";
    EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    typeText(edit, text);
}

TEST_F(WindowChain, EachOpenerGetsItsStateBack) {
    Fmmain->show();
    Fmmain->RadioGroup1Items->button(3)->click();
    inside(
        Fmnakl, [] { Fmmain->Button1->click(); },
        [] {
            Fmnakl->nakl->next();
            typeInto(Fmnakl->DBEdit5, u"41"_s);
            const QDate calendar = Fmnakl->MonthCalendar1->selectedDate();

            inside(
                Fmsklad, [] { Fmnakl->Button3->click(); },
                [] {
                    Fmsklad->Table1->moveTo(3);
                    typeInto(Fmsklad->DBEdit6, u"12,5"_s);
                    const double stock = Fmsklad->Table1StID->asFloat();

                    inside(
                        Fmtovar, [] { Fmsklad->Button5->click(); },
                        [] {
                            Fmtovar->tovar->moveTo(4);
                            typeInto(Fmtovar->DBEdit2, u"Папка"_s);
                            Fmtovar->close();  // the title-bar close box does what "Закрыть" does
                        });

                    EXPECT_EQ(QApplication::activeModalWidget(), Fmsklad);
                    EXPECT_EQ(Fmsklad->Table1->recNo(), 3);
                    EXPECT_EQ(Fmsklad->Table1StID->asFloat(), stock);
                    EXPECT_EQ(Fmsklad->Table1->state(), DataSetState::Edit);
                    EXPECT_EQ(Fmsklad->DBEdit6->text(), u"12,5"_s);
                    Fmsklad->Button6->click();
                });

            EXPECT_EQ(QApplication::activeModalWidget(), Fmnakl);
            EXPECT_EQ(Fmnakl->naklNID->asFloat(), 37.0);
            EXPECT_EQ(Fmnakl->nakl->state(), DataSetState::Edit);
            EXPECT_EQ(Fmnakl->DBEdit5->text(), u"41"_s);
            EXPECT_EQ(Fmnakl->MonthCalendar1->selectedDate(), calendar);
            Fmnakl->Button4->click();
        });

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Fmmain->isVisible());
    EXPECT_EQ(Fmmain->RadioGroup1Items->checkedId(), 3);
    // Nothing pending was written by opening and closing: each edit is still the clerk's to finish.
    EXPECT_EQ(store.count(u"Nakladnaya"_s, u"\"Nkol-vo\" = 41"_s), 0);
    EXPECT_EQ(store.count(u"Sklad"_s, u"SCena = 12.5"_s), 0);
    EXPECT_EQ(store.count(u"Tovar"_s, u"TName = 'Папка'"_s), 0);
    EXPECT_EQ(Fmtovar->tovar->state(), DataSetState::Edit);
}

}  // namespace
