/*
 * Looks up one supplier by number in a table cursor that the constructor opens and no handler
 * closes. The search button hands the entry's number and a field list to the shared lookup, which
 * fills the texts; the cancel button puts the captions back. Captions, texts and result fields are
 * matched by position alone, so a change to one list must be made in all three.
 */
#include "search/Utpoisk1.h"

#include <QLabel>
#include <QPushButton>

#include "data/Store.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/SpinEdit.h"
#include "search/Lookup.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmpoisk1* Fmpoisk1 = nullptr;

namespace {

const QStringList kCaptions{u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Адрес"_s, u"Телефон"_s, u"E-Mail"_s};

}  // namespace

TFmpoisk1::TFmpoisk1() : Form(u"Поиск поставщиков"_s, QSize(363, 314)) {
    post = new kit::TableCursor(this, u"postavshik.DB"_s, data::kAlias);
    buildControls();
    post->open();
}

void TFmpoisk1::buildControls() {
    search::applyLook(this);
    SpinEdit1 = search::numberEntry(this, u"Выбирите № поставщика:"_s, {16, 19, 150, 17}, {172, 16, 89, 22});
    // Pointers to the members let one loop create and store all six texts. Rows are 30 apart: the
    // last starts at 60 + 30 * 5 = 210 and ends above the buttons at 248.
    QLabel** texts[] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5, &StaticText6};
    for (int i = 0; i < 6; ++i)
        *texts[i] = search::valueText(this, kCaptions[i], colors::navy, Bold, {16, 60 + 30 * i, 228, 17});
    Button1 = button(this, u"Искать"_s, {256, 56, 89, 25}, [this] { Button1Click(); });
    Button3 = button(this, u"Отмена"_s, {88, 248, 89, 25}, [this] { Button3Click(); });
    Button2 = button(this, u"Выход"_s, {188, 248, 89, 25}, [this] { Button2Click(); });
}

QList<QLabel*> TFmpoisk1::valueTexts() const {
    return {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5, StaticText6};
}

// The table's e-mail field is PEMail; the lookup matches names without regard to letter case.
void TFmpoisk1::Button1Click() {
    search::findByNumber(*post, u"PID"_s, SpinEdit1->value(),
                         {u"PName1"_s, u"PName2"_s, u"PName3"_s, u"PAdress"_s, u"PTel"_s, u"PEmail"_s}, valueTexts(),
                         u"Нет поставщика с номером №"_s);
}

void TFmpoisk1::Button2Click() { close(); }

// Only the entry and the texts change; the cursor stays open for the next search.
void TFmpoisk1::Button3Click() { search::resetLookup(SpinEdit1, valueTexts(), kCaptions); }
