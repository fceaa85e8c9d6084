#include "editing/Utnakl.h"

#include <QLabel>
#include <QPushButton>

#include "data/OfficeRules.h"
#include "data/Store.h"
#include "editing/EditingLook.h"
#include "editing/Utsklad.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "kit/ui/MonthCalendar.h"
#include "kit/ui/Rules.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

TFmnakl* Fmnakl = nullptr;

namespace {

// A record without a date reads as day 0 of the date representation.
const QDate kZeroDate(1899, 12, 30);

}  // namespace

TFmnakl::TFmnakl() : Form(u"Накладная"_s, QSize(960, 517)) {
    nakl = new kit::TableCursor(this, u"Nakladnaya.DB"_s, data::kAlias);
    nakl->setIndexFieldNames(u"NtID"_s);
    Table1 = new kit::TableCursor(this, u"Sklad.DB"_s, data::kAlias);
    Table1->setIndexName(u"StID"_s);
    Table1->setMaster(nakl, u"NtID"_s);
    Table2 = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    Table2->setIndexFieldNames(u"TID"_s);
    Table2->setMaster(nakl, u"NtID"_s);
    declareFields();
    DataSource1 = new kit::DataSource(nakl, this);
    DataSource2 = new kit::DataSource(Table1, this);
    DataSource3 = new kit::DataSource(Table2, this);
    buildControls();
    DataSource1->setOnDataChange([this](kit::Field* f) { DataSource1DataChange(f); });
    DataSource1->setOnUpdateData([this] { DataSource1UpdateData(); });

    nakl->open();
    Table1->open();
    Table2->open();
}

void TFmnakl::declareFields() {
    naklNID = &nakl->addField(u"NID"_s, FieldType::Float).describe(u"№накладной"_s, 13);
    naklNDate = &nakl->addField(u"NDate"_s, FieldType::Date).describe(u"Дата"_s, 0);  // the default width
    naklNpokID = &nakl->addField(u"NpokID"_s, FieldType::Float).describe(u"№покупателя"_s, 21);
    naklNtID = &nakl->addField(u"NtID"_s, FieldType::Float).describe(u"№товара"_s, 20);
    naklNkolvo = &nakl->addField(u"Nkol-vo"_s, FieldType::Float).describe(u"Кол-во"_s, 16);
    naklNCena = &nakl->addField(u"NCena"_s, FieldType::Currency).describe(u"Цена"_s, 18);
    naklNSum = &nakl->addField(u"NSum"_s, FieldType::Currency).describe(u"Сумма"_s, 12);
    naklNkolvo->setOnValidate([this](const kit::Field& f) { naklNkolvoValidate(f); });
    naklNCena->setOnValidate([this](const kit::Field& f) { naklNCenaValidate(f); });
    naklNSum->setOnValidate([this](const kit::Field& f) { naklNSumValidate(f); });
}

void TFmnakl::buildControls() {
    editing::applyLook(this);

    // Two rows of edits, each with its caption at its left.
    const auto edit = [this](const QString& column, const QString& caption, int x, int y) {
        return editing::captionedEdit(this, DataSource1, column, caption, {x, y + 2, 82, 17}, {x + 84, y, 110, 21});
    };
    DBEdit1 = edit(u"NID"_s, u"№накладной"_s, 8, 8);
    DBEdit2 = edit(u"NDate"_s, u"Дата"_s, 212, 8);
    DBEdit3 = edit(u"NpokID"_s, u"№покупателя"_s, 416, 8);
    DBEdit4 = edit(u"NtID"_s, u"№товара"_s, 620, 8);
    DBEdit5 = edit(u"Nkol-vo"_s, u"Кол-во"_s, 8, 38);
    DBEdit6 = edit(u"NCena"_s, u"Цена"_s, 212, 38);
    DBEdit7 = edit(u"NSum"_s, u"Сумма"_s, 416, 38);
    QLabel* hint = label(this, u"Редактировать поле дата можно с помощью календаря"_s, {620, 40, 324, 17});
    setTextColor(hint, colors::lime);

    DBGrid1 = new kit::DBGrid(this, DataSource1);
    DBGrid1->setGeometry(0, 68, 714, 190);
    editing::lookOfGrid(DBGrid1, u"Накладные"_s);

    MonthCalendar1 = new MonthCalendar(this);
    MonthCalendar1->setGeometry(722, 68, 226, 190);
    MonthCalendar1->setAccessibleName(u"Календарь"_s);
    // The same handler as update-data: a click is a date step of its own.
    onSignal(MonthCalendar1, &MonthCalendar::dayChosen, [this] { DataSource1UpdateData(); });

    Button1 =
        editing::commandButton(this, u"Добавить запись"_s, colors::blue, {8, 266, 120, 25}, [this] { Button1Click(); });
    Button2 = editing::commandButton(this, u"Удалить"_s, colors::blue, {136, 266, 100, 25}, [this] { Button2Click(); });
    Button3 = editing::commandButton(this, u"Склад"_s, colors::blue, {244, 266, 100, 25}, [this] { Button3Click(); });
    Button4 = editing::commandButton(this, u"Закрыть"_s, colors::blue, {846, 266, 100, 25}, [this] { Button4Click(); });

    // The sold goods item and its first stock place.
    const auto panelEdit = [this](kit::DataSource* source, const QString& column, const QString& caption, int row,
                                  int width) {
        const int y = 306 + 28 * row;
        return editing::captionedEdit(this, source, column, caption, {8, y + 2, 156, 17}, {168, y, width, 21});
    };
    DBEdit8 = panelEdit(DataSource3, u"TName"_s, u"Наименование товара"_s, 0, 260);
    DBEdit10 = panelEdit(DataSource2, u"SKol-vo"_s, u"Кол-во на складе"_s, 1, 110);
    DBEdit9 = panelEdit(DataSource3, u"TCena"_s, u"Поставочная цена"_s, 2, 110);
    DBEdit11 = panelEdit(DataSource2, u"SCena"_s, u"Продажная цена"_s, 3, 110);
    DBEdit12 = panelEdit(DataSource2, u"SSum"_s, u"Сумма(по продажной цене)"_s, 4, 110);
}

// The edits are read before append settles the current invoice, so the check is of the invoice
// the clerk sees; the number of the invoice is not asked for.
void TFmnakl::Button1Click() {
    requireComplete(data::rules::firstMissing(data::rules::beforeNewInvoice(),
                                              [this](const QString& field) { return DataSource1->shownText(field); }));
    nakl->append();
}

// No refusal message here: the store's own error reaches the general error box.
void TFmnakl::Button2Click() { nakl->remove(); }

void TFmnakl::Button3Click() { Fmsklad->showModal(); }

void TFmnakl::Button4Click() { close(); }

void TFmnakl::DataSource1DataChange(kit::Field*) {
    const QDate date = naklNDate->asDate();
    MonthCalendar1->setSelectedDate(date.isValid() ? date : kZeroDate);
}

// The date step. Starting the edit of a shown invoice raises data-change, which first puts the
// calendar back on the invoice's own date; on an invoice already being edited or entered the
// calendar's day is written as it stands. Either way the invoice counts as changed, so a settle
// saves even an untouched new invoice.
void TFmnakl::DataSource1UpdateData() {
    nakl->edit();
    naklNDate->setAsDate(MonthCalendar1->selectedDate());
}

void TFmnakl::naklNkolvoValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmnakl::naklNCenaValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmnakl::naklNSumValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}
