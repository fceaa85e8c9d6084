/*
 * Looks up one buyer by number in pokupatel.DB. The constructor creates the cursor, builds the
 * controls and opens the table, which then stays open for repeated searches. Each search passes
 * the entry's number to the shared lookup, which overwrites all the texts or, if no buyer matches,
 * shows a message.
 */
#include "search/Utpoisk3.h"

#include <QLabel>
#include <QPushButton>

#include "data/Store.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/SpinEdit.h"
#include "search/Lookup.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmpoisk3* Fmpoisk3 = nullptr;

TFmpoisk3::TFmpoisk3() : Form(u"Поиск покупателей"_s, QSize(381, 360)) {
    Table1 = new kit::TableCursor(this, u"pokupatel.DB"_s, data::kAlias);
    buildControls();
    Table1->open();
}

void TFmpoisk3::buildControls() {
    search::applyLook(this);
    SpinEdit1 = search::numberEntry(this, u"Выбирите №покупателя"_s, {16, 19, 140, 17}, {160, 16, 89, 22});
    Button1 = button(this, u"Искать"_s, {160, 46, 89, 25}, [this] { Button1Click(); });
    // Needed only while building, since no handler here restores the captions.
    const QStringList captions{u"Фамилия"_s,    u"Имя"_s,          u"Отчество"_s, u"Адрес"_s,
                               u"Банк.рекв."_s, u"Форма оплаты"_s, u"Телефон"_s,  u"E-Mail"_s};
    QLabel** texts[] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4,
                        &StaticText5, &StaticText6, &StaticText7, &StaticText8};
    // The last row starts at 86 + 26 * 7 = 268 and ends at 285, above the close button at 300.
    for (int i = 0; i < 8; ++i)
        *texts[i] = search::valueText(this, captions[i], colors::navy, Bold, {16, 86 + 26 * i, 240, 17});
    Button2 = button(this, u"Закрыть"_s, {276, 300, 89, 25}, [this] { Button2Click(); });
}

void TFmpoisk3::Button1Click() {
    // Fields and texts pair up by position. If 7 is not found, the message ends in "№7".
    search::findByNumber(
        *Table1, u"PokID"_s, SpinEdit1->value(),
        {u"PokName1"_s, u"PokName2"_s, u"PokName3"_s, u"PokAdress"_s, u"PokRekv"_s, u"PokPay"_s, u"PokTel"_s,
         u"PokEMail"_s},
        {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5, StaticText6, StaticText7, StaticText8},
        u"Нет покупателя с номером №"_s);
}

// The window's own close: the button closes it like the frame's close box.
void TFmpoisk3::Button2Click() { close(); }
