/*
 * Edits stock places and, in a side panel, the goods item that the current place holds. The base
 * window is given both tables and the link StID to TID; stock controls work through DataSource1
 * and the goods panel through DataSource2. Construction declares the stock fields with their
 * validators, builds the controls and opens the cursors last. A value entered for area, quantity
 * or selling price then passes its validator, while the buttons lead to a report, a chart and the
 * goods window.
 */
#include "editing/Utsklad.h"

#include <QPushButton>

#include "charts/Utdiagtovar.h"
#include "data/OfficeRules.h"
#include "data/Store.h"
#include "editing/EditingLook.h"
#include "editing/Uttovar.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Rules.h"
#include "reports/Utprintsklad.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

// Null at start and not set by the constructor, so whoever creates the window has to store it
// here.
TFmsklad* Fmsklad = nullptr;

// The stock through the alias like every other cursor, so that the window edits the stock its
// reports, charts and the invoice window's panel read, wherever the program was started from. A
// cursor reads each record it posts back from the table, so the panel shows the goods item as
// stored without a setting of its own.
TFmsklad::TFmsklad()
    : MainAndDetailWindow({.caption = u"Склад"_s,
                           .size = {787, 375},
                           .table = u"Sklad.DB"_s,
                           .detailTable = u"Tovar.DB"_s,
                           .detailIndexField = u"TID"_s,
                           .masterField = u"StID"_s,
                           .grid = {0, 0, 520, 150},
                           .gridName = u"Склад"_s,
                           .addButton = {532, 8, 120, 25},
                           .deleteButton = {532, 40, 120, 25}}) {
    // The link runs from many to one: the stock record carries the goods number in StID, and the
    // detail cursor finds the goods record with that TID. A stock place with StID 7 therefore
    // shows goods item 7 in the panel.
    declareFields();
    buildControls();
    openCursors();
}

void TFmsklad::declareFields() {
    Table1SID = &Table1->addField(u"SID"_s, FieldType::Float).describe(u"№склада"_s, 18);
    Table1StID = &Table1->addField(u"StID"_s, FieldType::Float).describe(u"№товара"_s, 20);
    Table1SS = &Table1->addField(u"SS"_s, FieldType::Float).describe(u"Площадь, м.кв."_s, 22);
    Table1SKolvo = &Table1->addField(u"SKol-vo"_s, FieldType::Float).describe(u"Кол-во на складе"_s, 22);
    Table1SCena = &Table1->addField(u"SCena"_s, FieldType::Currency).describe(u"Отпускная цена"_s, 26);
    // SSum is declared as an ordinary table column. No handler here derives it from quantity and
    // price, unlike TSum in the goods window, which is a calculated field.
    Table1SSum = &Table1->addField(u"SSum"_s, FieldType::Currency).describe(u"Сумма"_s, 32);
    // Area, quantity and price get a validator each; SID, StID and SSum are declared without one.
    Table1SS->setOnValidate([this](const kit::Field& f) { Table1SSValidate(f); });
    Table1SKolvo->setOnValidate([this](const kit::Field& f) { Table1SKolvoValidate(f); });
    Table1SCena->setOnValidate([this](const kit::Field& f) { Table1SCenaValidate(f); });
}

void TFmsklad::buildControls() {
    // Comes first, as in the buyers window, so the controls shared through the base are in place
    // before this window adds its own.
    buildCommon();
    const QColor& captions = colors::windowText;

    Button3 = editing::commandButton(this, u"Отчет"_s, captions, {668, 8, 100, 25}, [this] { Button3Click(); });
    Button4 = editing::commandButton(this, u"Диаграмма"_s, captions, {668, 40, 100, 25}, [this] { Button4Click(); });
    Button5 = editing::commandButton(this, u"Товар"_s, captions, {668, 72, 100, 25}, [this] { Button5Click(); });

    const auto edit = [this](const QString& column, const QString& caption, int row) {
        // Rows are 28 apart from 162, so row 5 is at 302 and its edit ends at 323, inside the
        // window height of 375.
        const int y = 162 + 28 * row;
        return editing::captionedEdit(this, DataSource1, column, caption, {8, y + 2, 100, 17}, {112, y, 110, 21});
    };
    DBEdit1 = edit(u"SID"_s, u"№склада"_s, 0);
    DBEdit2 = edit(u"StID"_s, u"№товара"_s, 1);
    DBEdit4 = edit(u"SS"_s, u"Площадь, м.кв."_s, 2);
    DBEdit5 = edit(u"SKol-vo"_s, u"Кол-во на складе"_s, 3);
    DBEdit6 = edit(u"SCena"_s, u"Отпускная цена"_s, 4);
    // DBEdit3 takes the last row, after DBEdit6: the member numbers do not give the order on
    // screen.
    DBEdit3 = edit(u"SSum"_s, u"Сумма"_s, 5);

    // The goods item of the current stock place.
    editing::notice(this, u"Товар"_s, colors::red, {256, 160, 200, 20}, 10);
    const auto goodsEdit = [this](const QString& column, const QString& caption, int row, int width) {
        // Each goods row needs 44 because the caption stands above its edit: row 2 has its caption
        // at 272 and its edit at 290.
        const int y = 184 + 44 * row;
        return editing::captionedEdit(this, DataSource2, column, caption, {256, y, width, 17},
                                      {256, y + 18, width, 21});
    };
    // These three are bound to DataSource2, so typing in them changes the goods record and not the
    // stock record.
    DBEdit7 = goodsEdit(u"TName"_s, u"Наименование"_s, 0, 260);
    DBEdit9 = goodsEdit(u"TCena"_s, u"Поставочная цена"_s, 1, 120);
    DBEdit8 = goodsEdit(u"TKol-vo"_s, u"Кол-во"_s, 2, 100);

    Button6 = editing::commandButton(this, u"Закрыть"_s, captions, {668, 312, 100, 25}, [this] { Button6Click(); });
}

// No refusal message here: the store's own error reaches the general error box.
void TFmsklad::Button2Click() { Table1->remove(); }

// This handler and the next two go through global window pointers without a null check, so those
// windows must exist before the buttons are used.
void TFmsklad::Button3Click() { Fmprintsklad->QuickRep1->start(); }

void TFmsklad::Button4Click() { Fmdiagsklad->showModal(); }

void TFmsklad::Button5Click() { Fmtovar->showModal(); }

void TFmsklad::Button6Click() { close(); }

// All three validators apply the same rule and differ only in the field they are attached to; the
// field passed in supplies both name and value.
void TFmsklad::Table1SSValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmsklad::Table1SKolvoValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmsklad::Table1SCenaValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}
