/*
 * Builds the main window and routes its choices to the other windows. The radio captions,
 * helpTexts() and the switch in Button1Click() share one order, ids 0 to 4, so a table added or
 * moved must change in all three. Menu commands open the same table windows without looking at the
 * radio choice, and also start reports, queries and charts. The other windows are reached through
 * global pointers, which must be set before a command runs. The Close button, the exit command and
 * the title bar all end in closeEvent().
 */
#include "app/Utmain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/Utabout.h"
#include "charts/Udiagtpost2.h"
#include "charts/Utdiagpost.h"
#include "charts/Utdiagtovar.h"
#include "editing/Utnakl.h"
#include "editing/Utpok.h"
#include "editing/Utpost.h"
#include "editing/Utsklad.h"
#include "editing/Uttovar.h"
#include "kit/report/Report.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Form.h"
#include "kit/ui/Guard.h"
#include "reports/Utprintpost.h"
#include "reports/Utprintpost2.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "search/Utpoisk1.h"
#include "search/Utzappost.h"
#include "search/Utzaptovar.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmmain* Fmmain = nullptr;

namespace {

// The memos made here share one rectangle and lie on top of each other, so FormCreate() and
// RadioGroup1Click() keep at most one of them visible.
QPlainTextEdit* helpText(QWidget* parent, const QStringList& lines) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setGeometry(8, 184, 193, 121);
    memo->setPlainText(lines.join(u'\n'));
    memo->setFont(pointFont(8));
    QPalette p = memo->palette();
    // Base is the role a text edit fills its text area with; setting Window instead would leave
    // that area unchanged.
    p.setColor(QPalette::Base, colors::activeCaption);
    p.setColor(QPalette::Text, colors::red);
    memo->setPalette(p);
    return memo;
}

}  // namespace

TFmmain::TFmmain() {
    setWindowTitle(u"Главное меню"_s);
    resize(QSize(544, 374) - kFrame);
    // The coordinates below are relative to this widget, which QMainWindow places beneath the menu
    // bar. setCentralWidget() hands its ownership to the window.
    auto* client = new QWidget(this);
    setCentralWidget(client);
    setBackground(client, colors::gray);

    auto* greeting = label(client, u"Добро пожаловать!"_s, {0, 8, 536, 26});
    greeting->setAlignment(Qt::AlignHCenter);
    greeting->setFont(pixelFont(19));
    setTextColor(greeting, colors::navy);

    auto* title = label(client, u"Tarvelo"_s, {0, 40, 536, 34});
    title->setAlignment(Qt::AlignHCenter);
    title->setFont(pixelFont(24, BoldItalic));
    setTextColor(title, colors::red);

    auto* choose = label(client, u"Выбирите таблицу:"_s, {8, 150, 220, 26});
    choose->setFont(pixelFont(19, Bold));
    setTextColor(choose, colors::navy);

    Memo1 = helpText(client, {u"Информация о поставщиках фирмы."_s, u"Их адреса, имена, телефоны, банк."_s,
                              u"реквизиты. "_s, u" "_s});
    Memo2 = helpText(
        client, {u"Информация о товаре."_s, u"Здесь вы можете отредактировать"_s,
                 u"таблицу \"Товар\", его текущую цену,"_s, u"единицу измерения и наименова-"_s, u"ние."_s, u""_s});
    Memo3 = helpText(client, {u"Информация о складе и товара на "_s, u"нем. Здесь вы можете "_s,
                              u"просмотреть и отредfктировать "_s, u"таблицу \"Склад\"."_s});
    Memo4 = helpText(client, {u"Информация о накладной."_s});
    Memo5 = helpText(client, {u"Информация о покупателе- №, Имя, "_s, u"Фамилия, Адрес и т.д."_s});

    RadioGroup1 = new QGroupBox(u"Таблицы"_s, client);
    RadioGroup1->setGeometry(232, 160, 153, 145);
    // The button group supplies the ids and the click signal; the radio buttons themselves are
    // children of the group box, which shows and deletes them.
    RadioGroup1Items = new QButtonGroup(this);
    const QStringList items{u"Поставщик"_s, u"Товар"_s, u"Склад"_s, u"Накладная"_s, u"Покупатель"_s};
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], RadioGroup1);
        // The tops fall at 20, 44, 68, 92 and 116, so the last button ends at 136, inside the
        // box's height of 145.
        item->setGeometry(8, 20 + 24 * i, 137, 20);
        RadioGroup1Items->addButton(item, i);
    }
    onSignal(RadioGroup1Items, &QButtonGroup::idClicked, [this] { RadioGroup1Click(); });

    Button1 = button(client, u"OK"_s, {360, 290, 75, 25}, [this] { Button1Click(); });
    Button2 = button(client, u"Close"_s, {448, 290, 75, 25}, [this] { Button2Click(); });
    Button1->setFont(pointFont(8, BoldItalic));
    Button2->setFont(pointFont(8, BoldItalic));

    buildMenu();
    // Must follow the creation of the memos, because it hides them through their member pointers.
    FormCreate();
}

void TFmmain::buildMenu() {
    QMenuBar* bar = menuBar();
    // Taking a QWidget lets the same helper add to a submenu or straight to the menu bar. The
    // action is a child of that widget and is deleted with it.
    const auto command = [](QWidget* menu, const QString& caption, std::function<void()> handler) {
        auto* action = new QAction(caption, menu);
        onSignal(action, &QAction::triggered, handler);
        menu->addAction(action);
    };

    QMenu* post = bar->addMenu(u"Поставщик"_s);
    // The lambda reads the global when the command fires, not now. createWindowSet() creates the
    // main window first, while the other windows' pointers are still null, so a pointer copied
    // here would stay null.
    command(post, u"Таблица"_s, [] { Fmpost->showModal(); });
    QMenu* postReports = post->addMenu(u"Отчеты"_s);
    command(postReports, u"Поставщики"_s, [] { Fmprintpost2->QuickRep2->start(); });
    command(postReports, u"Поставщик-товар"_s, [] { fmprintpost->QuickRep1->start(); });
    command(post, u"Запрос"_s, [] { Fmzappost->showModal(); });
    command(post, u"Поиск"_s, [] { Fmpoisk1->showModal(); });
    command(post, u"Диаграмма"_s, [] { Fmdiagpost->showModal(); });

    QMenu* tovar = bar->addMenu(u"Товар"_s);
    command(tovar, u"Таблица"_s, [] { Fmtovar->showModal(); });
    command(tovar, u"Отчет"_s, [] { fmprinttovar->QuickRep1->start(); });
    command(tovar, u"Запрос"_s, [] { Fmzaptovar->showModal(); });
    command(tovar, u"Диаграмма"_s, [] { Fmdiagtovar->showModal(); });

    QMenu* sklad = bar->addMenu(u"Склад"_s);
    command(sklad, u"Таблица"_s, [] { Fmsklad->showModal(); });
    command(sklad, u"Отчет"_s, [] { Fmprintsklad->QuickRep1->start(); });
    command(sklad, u"Диаграмма"_s, [] { Fmdiagsklad->showModal(); });

    command(bar, u"Накладная"_s, [] { Fmnakl->showModal(); });
    command(bar, u"Покупатель"_s, [] { Fmpok->showModal(); });
    command(bar, u"О программе"_s, [] { AboutBox->showModal(); });
    command(bar, u"Выход"_s, [this] { close(); });
}

void TFmmain::FormCreate() {
    for (QPlainTextEdit* memo : helpTexts()) memo->hide();
}

void TFmmain::RadioGroup1Click() {
    const int k = RadioGroup1Items->checkedId();
    // checkedId() is -1 while no button is checked. Otherwise it indexes helpTexts() directly: id
    // 2 shows Memo3 and hides the other four.
    if (k < 0) return;
    for (int i = 0; i < helpTexts().size(); ++i) helpTexts()[i]->setVisible(i == k);
}

void TFmmain::Button1Click() {
    // No button is checked at the start, so the id is -1 and OK does nothing until a table is
    // chosen.
    switch (RadioGroup1Items->checkedId()) {
        case 0:
            Fmpost->showModal();
            break;
        case 1:
            Fmtovar->showModal();
            break;
        case 2:
            Fmsklad->showModal();
            break;
        case 3:
            Fmnakl->showModal();
            break;
        case 4:
            Fmpok->showModal();
            break;
        default:
            break;
    }
}

void TFmmain::Button2Click() { close(); }

// quit() makes the event loop in app::run() return, and the window set is destroyed after that.
// Calling it here ends the program even if another window is still open.
void TFmmain::closeEvent(QCloseEvent* event) {
    event->accept();
    QApplication::quit();
}
