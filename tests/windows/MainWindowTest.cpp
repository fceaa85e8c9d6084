// The main window's chooser, help texts and commands.

#include <QButtonGroup>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/Utmain.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

using MainWindow = WindowSetTest;

// Checks that the chooser, the help texts and the menu of Fmmain lead to the right places. One
// index ties the parts together: radio button i shows the memo at place i of the list below, and
// Button1 then opens the table of the same place, so the orders of buttons, memos and titles must
// agree. The menu test goes its own way, following a path of captions to an action and comparing
// the title of the modal window it opens.
QList<QPlainTextEdit*> helpTexts() {
    return {Fmmain->Memo1, Fmmain->Memo2, Fmmain->Memo3, Fmmain->Memo4, Fmmain->Memo5};
}

// isHidden reads a memo's own flag; isVisible would also be false whenever the main window itself
// is not shown.
QList<bool> visibleHelp() {
    QList<bool> v;
    for (QPlainTextEdit* m : helpTexts()) v.append(!m->isHidden());
    return v;
}

// A click, unlike setting the button's state, takes the path a user's choice takes. The item must
// be an id of the group, 0 to 4, or button() returns null.
void choose(int item) { Fmmain->RadioGroup1Items->button(item)->click(); }

TEST_F(MainWindow, HelpTextsHaveTheirExactLines) {
    const QStringList expected[] = {
        {u"Информация о поставщиках фирмы."_s, u"Их адреса, имена, телефоны, банк."_s, u"реквизиты. "_s, u" "_s},
        {u"Информация о товаре."_s, u"Здесь вы можете отредактировать"_s, u"таблицу \"Товар\", его текущую цену,"_s,
         u"единицу измерения и наименова-"_s, u"ние."_s, u""_s},
        {u"Информация о складе и товара на "_s, u"нем. Здесь вы можете "_s, u"просмотреть и отредfктировать "_s,
         u"таблицу \"Склад\"."_s},
        {u"Информация о накладной."_s},
        {u"Информация о покупателе- №, Имя, "_s, u"Фамилия, Адрес и т.д."_s},
    };
    // The split keeps empty parts, so blanks at a line's end and a last empty line count too.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(helpTexts()[i]->toPlainText().split(u'\n'), expected[i]) << "Memo" << i + 1;
}

TEST_F(MainWindow, ChooserShowsOnlyTheChosenHelpText) {
    EXPECT_EQ(visibleHelp(), (QList<bool>{false, false, false, false, false}));
    // -1 is the group's answer when no button is checked; OK then opens nothing, which gives an
    // empty title.
    EXPECT_EQ(Fmmain->RadioGroup1Items->checkedId(), -1);
    EXPECT_EQ(modalOpenedBy([] { Fmmain->Button1->click(); }), QString());

    choose(2);
    EXPECT_EQ(visibleHelp(), (QList<bool>{false, false, true, false, false}));
    choose(4);
    EXPECT_EQ(visibleHelp(), (QList<bool>{false, false, false, false, true}));
}

TEST_F(MainWindow, OkOpensTheChosenTableAndTheChoiceStays) {
    const QString titles[] = {u"Поставщик"_s, u"Товар"_s, u"Склад"_s, u"Накладная"_s, u"Покупатель"_s};
    for (int i = 0; i < 5; ++i) {
        choose(i);
        EXPECT_EQ(modalOpenedBy([] { Fmmain->Button1->click(); }), titles[i]);
        // The choice and its help text must outlive the modal window.
        EXPECT_EQ(Fmmain->RadioGroup1Items->checkedId(), i);
        EXPECT_FALSE(helpTexts()[i]->isHidden());
    }
}

TEST_F(MainWindow, MenuCommandsOpenTheirWindows) {
    struct Command {
        QStringList path;
        QString window;
    };
    // A path of one step is a command standing on the menu bar itself.
    const Command commands[] = {
        {{u"Поставщик"_s, u"Таблица"_s}, u"Поставщик"_s},
        {{u"Поставщик"_s, u"Запрос"_s}, u"Запрос Поставщик-товар"_s},
        {{u"Поставщик"_s, u"Поиск"_s}, u"Поиск поставщиков"_s},
        {{u"Поставщик"_s, u"Диаграмма"_s}, u"Диаграмма поставщик-товар"_s},
        {{u"Товар"_s, u"Таблица"_s}, u"Товар"_s},
        {{u"Товар"_s, u"Запрос"_s}, u"Запрос Товар-склад"_s},
        {{u"Товар"_s, u"Диаграмма"_s}, u"Диаграмма товар-цена"_s},
        {{u"Склад"_s, u"Таблица"_s}, u"Склад"_s},
        {{u"Склад"_s, u"Диаграмма"_s}, u"Диаграмма Товар"_s},
        {{u"Накладная"_s}, u"Накладная"_s},
        {{u"Покупатель"_s}, u"Покупатель"_s},
        {{u"О программе"_s}, u"О программе"_s},
    };
    for (const Command& c : commands) {
        QList<QAction*> actions = Fmmain->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& step : c.path) {
            // Cleared at each step, so that a caption not found fails below instead of passing
            // with the action of the step before.
            found = nullptr;
            for (QAction* a : actions)
                if (a->text() == step) found = a;
            ASSERT_NE(found, nullptr) << c.path.join(u" > "_s).toStdString();
            // The last step has no submenu; for the others the search goes one level down.
            if (found->menu()) actions = found->menu()->actions();
        }
        EXPECT_EQ(modalOpenedBy([found] { found->trigger(); }), c.window) << c.path.join(u" > "_s).toStdString();
    }
}

}  // namespace
