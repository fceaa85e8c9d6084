/*
 * Edits buyers in a grid and a column of bound edits, while a second grid lists the invoices of
 * the current buyer. The base window is given the table names, the link between them and the
 * shared geometry; this class adds the labelled fields, the edits, the invoice grid and three more
 * buttons. Fields are declared first, controls are then bound to DataSource1 and DataSource2, and
 * the cursors open last. From then on data moves through those two sources, and the handlers
 * merely start a delete, a search, a report or a close.
 */
#include "editing/Utpok.h"

#include <QPushButton>

#include "data/Store.h"
#include "editing/EditingLook.h"
#include "kit/dbcontrols/DBComboBox.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/report/Report.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Rules.h"
#include "reports/Utprintpok.h"
#include "search/Utpoisk3.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

// Starts null, and the constructor does not set it; it has to be assigned before other code goes
// through it.
TFmpok* Fmpok = nullptr;

// The buyers through the alias like every other cursor, so that the window edits the buyers its
// report, lookup and the invoices' links read, wherever the program was started from. The
// invoices' field objects are the table's own columns, without labels: the grid titles them by name.
TFmpok::TFmpok()
    : MainAndDetailWindow({.caption = u"Покупатель"_s,
                           .size = {932, 480},
                           .table = u"pokupatel.DB"_s,
                           .detailTable = u"Nakladnaya.DB"_s,
                           .detailIndex = u"NpokID"_s,
                           .masterField = u"PokID"_s,
                           .grid = {0, 0, 924, 160},
                           .gridName = u"Покупатели"_s,
                           .addButton = {8, 168, 120, 25},
                           .deleteButton = {136, 168, 100, 25}}) {
    // The base constructor has already run, so Table1 exists here. The fields are attached to it
    // while openCursors has yet to be called.
    declareFields();
    buildControls();
    openCursors();
}

// Labels only: a width of 0 leaves each field its default display width.
void TFmpok::declareFields() {
    Table1PokID = &Table1->addField(u"PokID"_s, FieldType::Float).describe(u"№покупателя"_s, 0);
    Table1PokName1 = &Table1->addField(u"PokName1"_s, FieldType::String, 16).describe(u"Фамилия"_s, 0);
    Table1PokName2 = &Table1->addField(u"PokName2"_s, FieldType::String, 10).describe(u"Имя"_s, 0);
    Table1PokName3 = &Table1->addField(u"PokName3"_s, FieldType::String, 20).describe(u"Отчество"_s, 0);
    Table1PokAdress = &Table1->addField(u"PokAdress"_s, FieldType::String, 30).describe(u"Адрес"_s, 0);
    Table1PokRekv = &Table1->addField(u"PokRekv"_s, FieldType::Float).describe(u"Банк-е реквизиты"_s, 0);
    Table1PokPay = &Table1->addField(u"PokPay"_s, FieldType::String, 6).describe(u"Форма оплаты"_s, 0);
    Table1PokTel = &Table1->addField(u"PokTel"_s, FieldType::Float).describe(u"Телефон"_s, 0);
    Table1PokEMail = &Table1->addField(u"PokEMail"_s, FieldType::String, 17).describe(u"E-Mail"_s, 0);
}

void TFmpok::buildControls() {
    buildCommon();
    const QColor& captions = colors::windowText;

    Button3 = editing::commandButton(this, u"Поиск"_s, captions, {244, 168, 100, 25}, [this] { Button3Click(); });
    Button4 = editing::commandButton(this, u"Отчет"_s, captions, {352, 168, 100, 25}, [this] { Button4Click(); });

    // Row tops start at 204 and are 25 apart: row 0 is at 204, row 6 at 354, row 8 at 404. A
    // caption is 17 high and starts 2 below its 21-high edit, which centres it beside the edit.
    const auto row = [](int i) { return 204 + 25 * i; };
    const auto edit = [this, row](const QString& column, const QString& caption, int i, int width) {
        return editing::captionedEdit(this, DataSource1, column, caption, {8, row(i) + 2, 100, 17},
                                      {112, row(i), width, 21});
    };
    DBEdit1 = edit(u"PokID"_s, u"№покупателя"_s, 0, 100);
    DBEdit2 = edit(u"PokName1"_s, u"Фамилия"_s, 1, 130);
    DBEdit3 = edit(u"PokName2"_s, u"Имя"_s, 2, 100);
    DBEdit4 = edit(u"PokName3"_s, u"Отчество"_s, 3, 150);
    DBEdit5 = edit(u"PokAdress"_s, u"Адрес"_s, 4, 210);
    DBEdit6 = edit(u"PokRekv"_s, u"Банк. рекв."_s, 5, 120);
    // Takes its place from row(6), so it moves with the edits if the spacing changes. The longest
    // choice, "б/нал.", has 6 characters, exactly the size declared for PokPay; check a new choice
    // against that size.
    DBComboBox7 =
        editing::captionedList(this, DataSource1, u"PokPay"_s, u"Форма оплаты"_s, {u""_s, u"нал."_s, u"б/нал."_s},
                               {8, row(6) + 2, 100, 17}, {112, row(6), 100, 21});
    DBEdit8 = edit(u"PokTel"_s, u"Телефон"_s, 7, 120);
    DBEdit9 = edit(u"PokEMail"_s, u"E-Mail"_s, 8, 150);

    // The current buyer's invoices.
    editing::notice(this, u"Накладные"_s, colors::red, {340, 200, 200, 22}, 12);
    DBGrid2 = new kit::DBGrid(this, DataSource2);
    DBGrid2->setGeometry(340, 224, 576, 180);
    editing::lookOfGrid(DBGrid2, u"Накладные"_s);

    Button5 = editing::commandButton(this, u"Закрыть"_s, captions, {816, 416, 100, 25}, [this] { Button5Click(); });
}

void TFmpok::Button2Click() { deleteOrRefuse(*Table1, u"Нельзя удалить покупателя, не удалив накладную!!!"_s); }

// Fmpoisk3 here and Fmprintpok below are used without a null check, so both must be assigned
// before these buttons can be pressed.
void TFmpok::Button3Click() { Fmpoisk3->showModal(); }

void TFmpok::Button4Click() { Fmprintpok->QuickRep1->start(); }

void TFmpok::Button5Click() { close(); }
