/*
 * Maintains suppliers and, beside them, shows goods of the current one. The cursor post feeds the
 * grid and eight edits through DataSource1; tovar is linked to it as a detail and feeds the goods
 * edits through DataSource2. Adding a record enables the cancel and save buttons, saving posts the
 * record and then checks it for gaps, and field validators can refuse a telephone or bank number.
 * Two bound edits and a check box narrow post to a range of supplier numbers, and the remaining
 * buttons open reports, a search, a query and a chart.
 */
#include "editing/Utpost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "charts/Udiagtpost2.h"
#include "data/OfficeRules.h"
#include "data/Store.h"
#include "editing/EditingLook.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/report/Report.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/QueryCursor.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"
#include "kit/ui/Rules.h"
#include "reports/Utprintpost.h"
#include "reports/Utprintpost2.h"
#include "search/Utpoisk1.h"
#include "search/Utzappost.h"

using namespace Qt::StringLiterals;
using namespace kit::ui;
using kit::FieldType;

// The constructor leaves this pointer alone, so it stays null until it is assigned.
TFmpost* Fmpost = nullptr;

TFmpost::TFmpost() : Form(u"Поставщик"_s, QSize(922, 551)) {
    post = new kit::TableCursor(this, u"postavshik.DB"_s, data::kAlias);
    // PID is both the index chosen here and the column whose bounds CheckBox1Click passes to
    // setRange, so changing the index would change what the range filter means.
    post->setIndexFieldNames(u"PID"_s);
    Query1 = new kit::QueryCursor(this, data::kAlias);
    Query1->setSql({u"select * from postavshik"_s});
    tovar = new kit::TableCursor(this, u"Tovar.DB"_s, data::kAlias);
    // The TPID index lets tovar be looked up by supplier: its rows are those whose TPID equals the
    // PID of the current record in post.
    tovar->setIndexName(u"TPID"_s);
    tovar->setMaster(post, u"PID"_s);
    // Needs post to exist, and comes before the controls that name these columns and before the
    // cursor opens.
    declareFields();
    DataSource1 = new kit::DataSource(post, this);
    DataSource2 = new kit::DataSource(tovar, this);
    buildControls();

    // The master opens before its detail tovar, which takes its key from the current supplier.
    post->open();
    Query1->open();
    tovar->open();
    // Has to follow buildControls, because it uses Button3 and Button4, which are created there.
    FormCreate();
}

void TFmpost::declareFields() {
    postPID = &post->addField(u"PID"_s, FieldType::Float).describe(u"№поставщика"_s, 15);
    // The surname is declared one character shorter than the table's column.
    postPName1 = &post->addField(u"PName1"_s, FieldType::String, 16).describe(u"Фамилия"_s, 19);
    postPName2 = &post->addField(u"PName2"_s, FieldType::String, 13).describe(u"Имя"_s, 16);
    postPName3 = &post->addField(u"PName3"_s, FieldType::String, 12).describe(u"Отчество"_s, 15);
    postPAdress = &post->addField(u"PAdress"_s, FieldType::String, 30).describe(u"Адрес"_s, 36);
    postPTel = &post->addField(u"PTel"_s, FieldType::Float).describe(u"Телефон"_s, 14);
    postPRekv = &post->addField(u"PRekv"_s, FieldType::Float).describe(u"Банк.рекв."_s, 14);
    postPEMail = &post->addField(u"PEMail"_s, FieldType::String, 17).describe(u"E-Mail"_s, 21);
    // Only the telephone and the bank number get a validator; the other six fields have none here.
    postPTel->setOnValidate([this](const kit::Field& f) { postPTelValidate(f); });
    postPRekv->setOnValidate([this](const kit::Field& f) { postPRekvValidate(f); });
}

void TFmpost::buildControls() {
    editing::applyLook(this);

    // Lists the eight declared fields in their declared order. PAdress, PTel and PRekv are the
    // three columns that state a width of their own.
    DBGrid1 = new kit::DBGrid(this, DataSource1,
                              {{u"PID"_s, {}, 0},
                               {u"PName1"_s, {}, 0},
                               {u"PName2"_s, {}, 0},
                               {u"PName3"_s, {}, 0},
                               {u"PAdress"_s, {}, 192},
                               {u"PTel"_s, {}, 112},
                               {u"PRekv"_s, {}, 116},
                               {u"PEMail"_s, {}, 0}});
    DBGrid1->setGeometry(0, 0, 914, 186);
    editing::lookOfGrid(DBGrid1, u"Поставщики"_s);

    Button1 =
        editing::commandButton(this, u"Добавить запись"_s, colors::teal, {8, 194, 120, 25}, [this] { Button1Click(); });
    Button2 = editing::commandButton(this, u"Удалить"_s, colors::teal, {136, 194, 100, 25}, [this] { Button2Click(); });
    Button3 = editing::commandButton(this, u"Отмена"_s, colors::teal, {244, 194, 100, 25}, [this] { Button3Click(); });
    Button4 =
        editing::commandButton(this, u"Записать"_s, colors::blue, {352, 194, 100, 25}, [this] { Button4Click(); });

    // The captions, columns, widths and edits are parallel arrays: entry i of each describes the
    // same row. A new field needs an entry in all four at the same position, and the loop's count
    // of 8 raised to match.
    const QStringList captions{u"№поставщика"_s, u"Фамилия"_s,        u"Имя"_s,   u"Отчество"_s, u"Адрес"_s,
                               u"Телефон"_s,     u"Банк.реквизиты"_s, u"E-Mail"_s};
    const QStringList columns{u"PID"_s,     u"PName1"_s, u"PName2"_s, u"PName3"_s,
                              u"PAdress"_s, u"PTel"_s,   u"PRekv"_s,  u"PEMail"_s};
    const int widths[] = {100, 130, 110, 100, 210, 100, 100, 140};
    // Holds the addresses of the member pointers, not the pointers themselves, so the loop can
    // store each new edit in its member.
    kit::DBEdit** edits[] = {&DBEdit1, &DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5, &DBEdit6, &DBEdit7, &DBEdit8};
    for (int i = 0; i < 8; ++i) {
        // Row 0 is at 232 and row 7 at 232 + 26 * 7 = 414, so the last edit ends at 435, just
        // above the goods caption at 444.
        const int y = 232 + 26 * i;
        *edits[i] = editing::captionedEdit(this, DataSource1, columns[i], captions[i], {8, y + 2, 96, 17},
                                           {108, y, widths[i], 21});
    }

    // The report chooser.
    editing::notice(this, u"Выбирите отчет и нажмите OK"_s, colors::navy, {340, 232, 226, 20}, 9);
    RadioGroup1 = new QGroupBox(u"Отчеты:"_s, this);
    RadioGroup1->setGeometry(340, 256, 185, 72);
    RadioGroup1->setFont(pointFont(8, BoldItalic));
    setTextColor(RadioGroup1, colors::red);
    // Makes the radio buttons exclusive and numbers them; the group box only draws the frame and
    // is their parent widget.
    RadioGroup1Items = new QButtonGroup(this);
    const QStringList reports{u"Поставщики"_s, u"Поставщик-товар"_s};
    for (int i = 0; i < reports.size(); ++i) {
        auto* item = new QRadioButton(reports[i], RadioGroup1);
        // Coordinates are relative to the group box: the two items stand at 22 and 44 inside its
        // height of 72.
        item->setGeometry(10, 22 + 22 * i, 165, 18);
        item->setFont(pointFont(8));
        setTextColor(item, colors::blue);
        // The id is the position in the reports list, and Button5Click switches on it. Reordering
        // the captions without the cases would start the wrong report.
        RadioGroup1Items->addButton(item, i);
    }
    Button5 = editing::commandButton(this, u"OK"_s, colors::green, {340, 336, 75, 25}, [this] { Button5Click(); });

    // The range filter on the supplier number.
    editing::notice(this, u"Выбирите диапозон фильтрации"_s, colors::navy, {572, 232, 214, 20}, 9);
    editing::notice(this, u"№поставщиков "_s, colors::navy, {572, 252, 214, 20}, 9);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(596, 280, 110, 21);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(596, 308, 110, 21);
    // Each tuple ties a caption to its edit and to a top 2 below the edit's own, 282 for 280 and
    // 310 for 308. The edits must already exist, since their pointers are copied into the tuples.
    for (auto [text, edit, y] : {std::tuple{u"с"_s, Edit1, 282}, std::tuple{u"по"_s, Edit2, 310}}) {
        QLabel* l = label(this, text, {572, y, 22, 17});
        setTextColor(l, colors::red);
        l->setBuddy(edit);
    }
    CheckBox1 = new QCheckBox(u"Фильтровать"_s, this);
    CheckBox1->setGeometry(596, 338, 130, 20);
    CheckBox1->setFont(pointFont(8, BoldItalic));
    setTextColor(CheckBox1, colors::red);
    // toggled also fires when code changes the box, not just on a click. Edit1Change and
    // Edit2Change depend on this: unticking the box there runs CheckBox1Click and so lifts the
    // range.
    onSignal(CheckBox1, &QCheckBox::toggled, [this] { CheckBox1Click(); });
    onSignal(Edit1, &QLineEdit::textChanged, [this] { Edit1Change(); });
    onSignal(Edit2, &QLineEdit::textChanged, [this] { Edit2Change(); });

    Button6 = editing::commandButton(this, u"Поиск записей"_s, colors::green, {790, 232, 116, 25},
                                     [this] { Button6Click(); });
    Button7 = editing::commandButton(this, u"Запрос"_s, colors::green, {790, 264, 116, 25}, [this] { Button7Click(); });
    Button8 =
        editing::commandButton(this, u"Диаграмма"_s, colors::teal, {790, 296, 116, 25}, [this] { Button8Click(); });

    // The current supplier's first goods item.
    editing::notice(this, u"Товар поставщика"_s, colors::maroon, {8, 444, 200, 20});
    // Places a caption at 466 and its edit right below at 484, in contrast to the supplier rows,
    // where the caption stands to the left.
    const auto goodsEdit = [this](const QString& column, const QString& caption, int x, int width) {
        return editing::captionedEdit(this, DataSource2, column, caption, {x, 466, width, 17}, {x, 484, width, 21});
    };
    // The member numbers do not follow the screen order: from left to right the edits are 12, 9,
    // 11 and 10.
    DBEdit12 = goodsEdit(u"TID"_s, u"№товара"_s, 8, 90);
    DBEdit9 = goodsEdit(u"TName"_s, u"Наименование товара"_s, 106, 250);
    DBEdit11 = goodsEdit(u"TCena"_s, u"Цена"_s, 364, 110);
    DBEdit10 = goodsEdit(u"TKol-vo"_s, u"Кол-во"_s, 482, 90);

    Button9 = editing::commandButton(this, u"Закрыть"_s, colors::blue, {820, 484, 86, 25}, [this] { Button9Click(); });
}

// Nothing is being added when the window is built, so cancel and save start disabled.
void TFmpost::FormCreate() {
    Button3->setEnabled(false);
    Button4->setEnabled(false);
}

// Reached through activated(), so both buttons are disabled again on activation, whatever state
// Button1Click left them in.
void TFmpost::FormActivate() {
    Button3->setEnabled(false);
    Button4->setEnabled(false);
}

// The one handler here that enables cancel and save; the handlers of those two buttons leave them
// enabled.
void TFmpost::Button1Click() {
    Button3->setEnabled(true);
    Button4->setEnabled(true);
    post->append();
}

// Hands over the cursor together with the text for a refusal, which tells the clerk that the
// supplier's goods have to be deleted first.
void TFmpost::Button2Click() { deleteOrRefuse(*post, u"Нельзя удалить поставщика не удалив товар!!!"_s); }

void TFmpost::Button3Click() { post->cancel(); }

// The record is saved first; the check then says what is still missing from it.
void TFmpost::Button4Click() {
    // The first post is the cursor, the second its save call. If saving throws, the completeness
    // check below is not reached.
    post->post();
    // The lambda looks up each field's text as DataSource1 shows it, so the rule judges what the
    // clerk sees, not the raw stored value.
    requireComplete(data::rules::firstMissing(data::rules::savedSupplier(),
                                              [this](const QString& field) { return DataSource1->shownText(field); }));
}

void TFmpost::Button5Click() {
    // checkedId() returns -1 while no report is selected; that lands in the default case and OK
    // does nothing.
    switch (RadioGroup1Items->checkedId()) {
        case 0:
            Fmprintpost2->QuickRep2->start();
            break;
        case 1:
            fmprintpost->QuickRep1->start();
            break;
        default:
            break;
    }
}

void TFmpost::Button6Click() {
    // The constructor opens post, so this matters only if the cursor has been closed since; the
    // search window is then shown with it open again.
    if (!post->isActive()) post->open();
    Fmpoisk1->showModal();
}

void TFmpost::Button7Click() { Fmzappost->showModal(); }

void TFmpost::Button8Click() { Fmdiagpost->showModal(); }

void TFmpost::Button9Click() { close(); }

void TFmpost::CheckBox1Click() {
    // The bounds are raw text from the edits. A DatabaseError from setting or lifting the range
    // becomes a short message instead of leaving this handler.
    try {
        if (CheckBox1->isChecked())
            post->setRange(Edit1->text(), Edit2->text());
        else
            post->cancelRange();
    } catch (const kit::DatabaseError&) {
        showMessage(u"Неправильный ввод"_s);
    }
}

// Any change of a bound unticks the filter; the clerk ticks it again to apply the new bounds.
void TFmpost::Edit1Change() { CheckBox1->setChecked(false); }

void TFmpost::Edit2Change() { CheckBox1->setChecked(false); }

// Passes the name along with the value, so that the rule knows which field it is judging;
// postPRekvValidate works the same way.
void TFmpost::postPTelValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}

void TFmpost::postPRekvValidate(const kit::Field& sender) {
    refuseValue(data::rules::belowZero(sender.fieldName(), sender.value()));
}
