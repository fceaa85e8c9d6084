#include "search/Utpoisk2.h"

#include <QLabel>
#include <QPushButton>

#include "data/Store.h"
#include "kit/store/QueryCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "kit/ui/SpinEdit.h"
#include "search/Lookup.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;

TFmpoisk2* Fmpoisk2 = nullptr;

namespace {

const QStringList kCaptions{u"Наим-е"_s,  u"Ед.изм."_s, u"Кол-во"_s,   u"Цена"_s,
                            u"Фамилия"_s, u"Имя"_s,     u"Отчество"_s, u"Адрес"_s};

}  // namespace

TFmpoisk2::TFmpoisk2() : Form(u"Поиск товара"_s, QSize(518, 395)) {
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik, tovar"_s, u"where TPID=PID"_s});
    buildControls();
    Query1->open();
    FormCreate();
}

void TFmpoisk2::buildControls() {
    search::applyLook(this);
    // The prompt, the entry and the hint read as one sentence.
    SpinEdit1 = search::numberEntry(this, u"Выбирите №товара"_s, {16, 19, 112, 17}, {132, 16, 81, 22});
    Label2 = label(this, u"и нажмите кнопку Искать"_s, {220, 19, 180, 17});
    onSignal(SpinEdit1, &SpinEdit::textChanged, [this] { SpinEdit1Change(); });

    const QStringList rowLabels{u"Наименование товара"_s, u"Единица измерения"_s,  u"Количество поставки"_s,
                                u"Поставочная цена"_s,    u"Фамилия поставщика"_s, u"Имя поставщика"_s,
                                u"Отчество поставщика"_s, u"Адрес поставщика"_s};
    QLabel** texts[] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4,
                        &StaticText5, &StaticText6, &StaticText7, &StaticText8};
    for (int i = 0; i < 8; ++i) {
        const int y = 60 + 36 * i;
        QLabel* row = label(this, rowLabels[i], {16, y, 148, 17});
        row->setFont(pointFont(8, BoldItalic));
        setTextColor(row, colors::navy);
        *texts[i] = search::valueText(this, kCaptions[i], colors::red, Bold, {168, y, 236, 17});
    }
    Button1 = button(this, u"Искать"_s, {412, 56, 89, 25}, [this] { Button1Click(); });
    Button2 = button(this, u"Отмена"_s, {412, 88, 89, 25}, [this] { Button2Click(); });
    Button3 = button(this, u"Закрыть"_s, {412, 334, 89, 25}, [this] { Button3Click(); });
}

QList<QLabel*> TFmpoisk2::valueTexts() const {
    return {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5, StaticText6, StaticText7, StaticText8};
}

void TFmpoisk2::FormCreate() { Label2->hide(); }

// The join is run again at each opening, so that goods and suppliers entered since start-up are
// found; the entry, the value texts and the hint stay as the last use left them.
void TFmpoisk2::FormShow() {
    Query1->close();
    Query1->open();
}

void TFmpoisk2::SpinEdit1Change() { Label2->show(); }

void TFmpoisk2::Button1Click() {
    search::findByNumber(
        *Query1, u"TID"_s, SpinEdit1->value(),
        {u"TName"_s, u"TEdIzm"_s, u"TKol-vo"_s, u"TCena"_s, u"PName1"_s, u"PName2"_s, u"PName3"_s, u"PAdress"_s},
        valueTexts(), u"Нет товара с номером №"_s);
}

// The entry is set first and the hint hidden last, so that the entry's change leaves it hidden.
void TFmpoisk2::Button2Click() {
    search::resetLookup(SpinEdit1, valueTexts(), kCaptions);
    Label2->hide();
}

void TFmpoisk2::Button3Click() { close(); }
