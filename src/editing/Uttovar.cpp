/*
 * Edits the goods table in a grid and a column of bound edits, and shows a sum worked out for each
 * record. Unlike the buyers and stock windows it has one cursor, tovar, and creates it itself;
 * DataSource1 connects that cursor to every data control. Validators stand before quantity and
 * price, the two inputs of the sum, and a calculation handler fills in TSum from them. These
 * handlers are attached before the cursor opens. The buttons act on the cursor directly or open a
 * report, a query, a chart or a search.
 */
#include "editing/Uttovar.h"

#include "charts/Utdiagpost.h"
#include "data/OfficeRules.h"
#include "data/Store.h"
#include "editing/EditingLook.h"
#include "kit/dbcontrols/DBComboBox.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Rules.h"
#include "reports/Utprinttovar.h"
#include "search/Utpoisk2.h"
#include "search/Utzaptovar.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

// Also used by the stock window, whose goods button shows this window through the pointer, so it
// must be assigned before that button is pressed.
TFmtovar* Fmtovar = nullptr;

TFmtovar::TFmtovar() : Form(u"Товар"_s, QSize(708, 489)) {
    // Through the alias like every other cursor, so that the window edits the tables its
    // reports, queries and panels read, wherever the program was started from.
    tovar = new kit::TableCursor(this, u"tovar.db"_s, data::kAlias);
    // The order matters: fields are declared on a cursor that exists but is still closed, the
    // source then wraps it for the controls, and opening comes last.
    declareFields();
    DataSource1 = new kit::DataSource(tovar, this);
    buildControls();
    tovar->open();
}

void TFmtovar::declareFields() {
    tovarTID = &tovar->addField(u"TID"_s, FieldType::Float).describe(u"№товара"_s, 15);
    tovarTName = &tovar->addField(u"TName"_s, FieldType::String, 35).describe(u"Наименование"_s, 31);
    tovarTEdIzm = &tovar->addField(u"TEdIzm"_s, FieldType::String, 4).describe(u"Ед. измерения"_s, 18);
    tovarTKolvo = &tovar->addField(u"TKol-vo"_s, FieldType::Float).describe(u"Кол-во"_s, 15);
    tovarTCena = &tovar->addField(u"TCena"_s, FieldType::Currency).describe(u"Текущая цена"_s, 18);
    tovarTPID = &tovar->addField(u"TPID"_s, FieldType::Float).describe(u"№поставщика"_s, 18);
    // Calculated under the stored column's name; the stored TSum is neither read nor written here.
    tovarTSum = &tovar->addCalcField(u"TSum"_s, FieldType::Currency).describe(u"Сумма"_s, 12);

    // Quantity and price are checked because TSum is their product; the number, name, unit and
    // supplier fields have no validator here.
    tovarTKolvo->setOnValidate([this](const kit::Field& f) { tovarTKolvoValidate(f); });
    tovarTCena->setOnValidate([this](const kit::Field& f) { tovarTCenaValidate(f); });
    // Attached before tovar->open(), so the calculation is already in place for the first records
    // read.
    tovar->setOnCalcFields([this] { tovarCalcFields(); });
}

void TFmtovar::buildControls() {
    editing::applyLook(this);

    DBGrid1 = new kit::DBGrid(this, DataSource1);
    DBGrid1->setGeometry(0, 0, 700, 190);
    editing::lookOfGrid(DBGrid1, u"Товар"_s);

    Button1 =
        editing::commandButton(this, u"Добавить запись"_s, colors::blue, {8, 198, 120, 25}, [this] { Button1Click(); });
    Button2 = editing::commandButton(this, u"Отмена"_s, colors::blue, {136, 198, 100, 25}, [this] { Button2Click(); });
    Button3 = editing::commandButton(this, u"Удалить"_s, colors::blue, {244, 198, 100, 25}, [this] { Button3Click(); });
    Button4 = editing::commandButton(this, u"Отчет"_s, colors::blue, {580, 198, 100, 25}, [this] { Button4Click(); });

    const auto edit = [this](const QString& column, const QString& caption, int row, int width) {
        // Rows are 28 apart from 234: row 3 is at 318 and row 6 at 402, where its edit ends at
        // 423.
        const int y = 234 + 28 * row;
        return editing::captionedEdit(this, DataSource1, column, caption, {8, y + 2, 100, 17}, {112, y, width, 21});
    };
    DBEdit1 = edit(u"TID"_s, u"№товара"_s, 0, 100);
    DBEdit2 = edit(u"TName"_s, u"Наименование"_s, 1, 250);
    // Row 2 is written out as 234 + 28 * 2 = 290 because the lambda above builds only edits; a
    // change of spacing there must be repeated here. The choices have at most 4 characters
    // ("кор.", "пач."), which is the size declared for TEdIzm.
    DBComboBox3 = editing::captionedList(this, DataSource1, u"TEdIzm"_s, u"Ед. измерения"_s,
                                         {u""_s, u"шт."_s, u"кор."_s, u"ящ."_s, u"пач."_s},
                                         {8, 234 + 28 * 2 + 2, 100, 17}, {112, 234 + 28 * 2, 100, 21});
    DBEdit4 = edit(u"TCena"_s, u"Текущая цена"_s, 3, 120);
    DBEdit5 = edit(u"TKol-vo"_s, u"Кол-во"_s, 4, 100);
    DBEdit3 = edit(u"TPID"_s, u"№поставщика"_s, 5, 100);
    // Bound to the calculated field, so what it shows comes from tovarCalcFields and not from the
    // table's column.
    DBEdit6 = edit(u"TSum"_s, u"Сумма"_s, 6, 120);

    Button5 = editing::commandButton(this, u"Запрос"_s, colors::blue, {580, 232, 100, 25}, [this] { Button5Click(); });
    Button6 =
        editing::commandButton(this, u"Диаграмма"_s, colors::blue, {580, 264, 100, 25}, [this] { Button6Click(); });
    Button7 = editing::commandButton(this, u"Поиск"_s, colors::blue, {580, 296, 100, 25}, [this] { Button7Click(); });
    Button8 = editing::commandButton(this, u"Закрыть"_s, colors::blue, {594, 426, 100, 25}, [this] { Button8Click(); });
}

void TFmtovar::Button1Click() { tovar->append(); }

// Drops the pending changes of the current record, including one just started by Button1Click.
// Both buttons stay enabled throughout, unlike the pair in the suppliers window.
void TFmtovar::Button2Click() { tovar->cancel(); }

// The delete goes through the same helper as in the buyers and suppliers windows, with this
// window's own refusal text.
void TFmtovar::Button3Click() { deleteOrRefuse(*tovar, u"Нельзя удалить товар, не удалив поставщика!!!"_s); }

void TFmtovar::Button4Click() { fmprinttovar->QuickRep1->start(); }

void TFmtovar::Button5Click() { Fmzaptovar->showModal(); }

void TFmtovar::Button6Click() { Fmdiagtovar->showModal(); }

void TFmtovar::Button7Click() { Fmpoisk2->showModal(); }

void TFmtovar::Button8Click() { close(); }

// Quantity times price: 12 pieces at 3.5 give 42. The result goes into the calculated field alone,
// so quantity and price remain the only source of the sum.
void TFmtovar::tovarCalcFields() { tovarTSum->setAsFloat(tovarTKolvo->asFloat() * tovarTCena->asFloat()); }

// The value is judged by itself, without looking at the price or at other fields of the record.
void TFmtovar::tovarTKolvoValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmtovar::tovarTCenaValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}
