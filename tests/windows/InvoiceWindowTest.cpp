// The invoice window: the completeness check before a new invoice and the date step that ties the
// calendar to the invoice date, as one table of cases; the goods-and-stock panel, the order, the
// rules and the warehouse button.

#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "editing/Utnakl.h"
#include "kit/dbcontrols/DBEdit.h"
#include "kit/dbcontrols/DBGrid.h"
#include "kit/store/TableCursor.h"
#include "kit/ui/Guard.h"
#include "kit/ui/MonthCalendar.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;
using kit::DataSetState;
using kit::ui::MonthCalendar;

namespace {

// What the calendar shows when it has no invoice date to follow, as on a blank new invoice or an
// empty table.
const QDate kZeroDate(1899, 12, 30);
constexpr int kInvoices = 60;  // in the demo office

// The helpers and the store are public because the functions in the case table are not members and
// reach them through a reference to the fixture.
class InvoiceWindow : public WindowSetTest {
public:
    using WindowSetTest::store;

    // Leaves the text in the edit, not yet handed to the record; typeAndLeave adds the Tab that
    // does so.
    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, text);
    }

    static void typeAndLeave(QLineEdit* edit, const QString& text) {
        type(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // The edits of a new invoice, each typed and left, "Дата" typed last.
    static void fill(const QString& number, const QString& date) {
        // The amounts agree with each other: 10 × 95.9 = 959. An empty argument leaves its edit
        // untouched, which is how a case omits the number or keeps the date for later.
        const std::pair<kit::DBEdit*, QString> values[] = {
            {Fmnakl->DBEdit1, number},  {Fmnakl->DBEdit3, u"3"_s},    {Fmnakl->DBEdit4, u"12"_s},
            {Fmnakl->DBEdit5, u"10"_s}, {Fmnakl->DBEdit6, u"95,9"_s}, {Fmnakl->DBEdit7, u"959"_s},
            {Fmnakl->DBEdit2, date},
        };
        for (const auto& [edit, value] : values)
            if (!value.isEmpty()) typeAndLeave(edit, value);
    }

    static QDate calendarDay() { return Fmnakl->MonthCalendar1->selectedDate(); }
    // The date in the record as it stands, unsaved changes included; storedDate asks the store
    // instead, so a case can tell when a date was really saved.
    static QDate dateOfRecord() { return Fmnakl->naklNDate->asDate(); }
    static DataSetState state() { return Fmnakl->nakl->state(); }

    QString storedDate(int nid) {
        return store.scalar(u"SELECT NDate FROM Nakladnaya WHERE NID = ?"_s, {nid}).toString();
    }

    // A real move: a click on the top row the grid shows.
    static void clickTopRow() {
        // An item view takes its mouse events in the viewport, and visualRect gives coordinates
        // there, so the click goes to the viewport and not to the grid itself.
        kit::DBGrid* grid = Fmnakl->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    }
};

// One scenario, run in the order of its fields. An empty function or list is written {}; without
// arrange the demo data are used as they are, and an empty message list demands that nothing was
// said.
struct InvoiceCase {
    const char* name;
    std::function<void(InvoiceWindow&)> arrange;  // on the store, before the window shows
    std::function<void(InvoiceWindow&)> act;
    QStringList messages;
    std::function<void(InvoiceWindow&)> check;
};

// GoogleTest finds this by the argument's type and prints the name instead of the bytes of the
// struct.
void PrintTo(const InvoiceCase& c, std::ostream* os) { *os << c.name; }

using T = InvoiceWindow;

// The table is built before any window exists, so nothing outside a lambda may touch Fmnakl. Each
// name becomes part of a test name and must be unique, with letters and digits only.
const InvoiceCase kCases[] = {
    {"AllSixFilledSavesWithTheCalendarsDayAndABlankInvoiceFollows",
     {},
     [](T&) {
         // The invoice on show at the start is complete, so this click passes the check and opens
         // a blank one. The second click checks the new invoice, saves it and opens another.
         Fmnakl->Button1->click();
         T::fill(u"100"_s, u"05.03.2025"_s);
         EXPECT_EQ(T::calendarDay(), QDate(2025, 3, 5));
         clickDay(Fmnakl->MonthCalendar1, 18);  // on an invoice being entered one click sets the day
         Fmnakl->Button1->click();
     },
     {},
     [](T& t) {
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), kInvoices + 1);
         // The saved day is the 18th clicked in the calendar, not the 5th typed before it.
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s,
                                 u"NID = 100 AND NDate = '2025-03-18' AND NpokID = 3 AND NtID = 12 "
                                 u"AND \"Nkol-vo\" = 10 AND NCena = 95.9 AND NSum = 959"_s),
                   1);
         EXPECT_EQ(T::state(), DataSetState::Insert);
         for (kit::DBEdit* e : {Fmnakl->DBEdit1, Fmnakl->DBEdit2, Fmnakl->DBEdit3, Fmnakl->DBEdit4, Fmnakl->DBEdit5,
                                Fmnakl->DBEdit6, Fmnakl->DBEdit7})
             EXPECT_EQ(e->text(), QString());
         EXPECT_EQ(T::calendarDay(), kZeroDate);
     }},
    {"AddOnTheBlankInvoiceItStartedAsksForTheDateAndNothingElse",
     {},
     [](T&) {
         Fmnakl->Button1->click();
         // The first click opened a blank invoice; this one checks it and stops at the first empty
         // value, the date.
         Fmnakl->Button1->click();
     },
     {u"Не введена дата"_s},
     [](T& t) {
         EXPECT_EQ(T::state(), DataSetState::Insert);
         // The unsaved invoice counts as a displayed row, while the store still has the old
         // number.
         EXPECT_EQ(Fmnakl->nakl->displayCount(), kInvoices + 1);
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), kInvoices);
         EXPECT_EQ(T::calendarDay(), kZeroDate);
     }},
    {"AnEmptyInvoiceNumberPasses",
     {},
     [](T&) {
         Fmnakl->Button1->click();
         T::fill({}, u"05.03.2025"_s);
         Fmnakl->Button1->click();
     },
     {},
     [](T& t) {
         // The number is not among the values checked, so it may be missing and is saved as NULL.
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s, u"NID IS NULL AND NDate = '2025-03-05' AND NSum = 959"_s), 1);
         EXPECT_EQ(T::state(), DataSetState::Insert);
     }},
    {"ASavedInvoiceWithoutASumAsksForItAndNoNewInvoiceStarts",
     [](T& t) { t.store.exec(u"UPDATE Nakladnaya SET NSum = NULL WHERE NID = 2"_s); },
     [](T&) { Fmnakl->Button1->click(); },
     {u"Не введена сумма"_s},
     [](T& t) {
         // The check looks at the current invoice even when it is already saved, and its failure
         // leaves the cursor where it was, on invoice 2.
         EXPECT_EQ(T::state(), DataSetState::Browse);
         EXPECT_EQ(Fmnakl->naklNID->asFloat(), 2.0);
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), kInvoices);
     }},
    {"TheFirstEmptyEditInTheCheckOrderIsNamed",
     [](T& t) {
         // Three values are missing but one message is expected: the buyer is checked before the
         // quantity and the sum.
         t.store.exec(u"UPDATE Nakladnaya SET \"Nkol-vo\" = NULL, NSum = NULL, NpokID = NULL WHERE NID = 2"_s);
     },
     [](T&) { Fmnakl->Button1->click(); },
     {u"Не введено значение для №покупателя"_s},
     [](T&) { EXPECT_EQ(T::state(), DataSetState::Browse); }},
    {"OnAnEmptyTableAddAsksForTheDateAndCalendarClicksStartTheFirstInvoice",
     [](T& t) { t.store.exec(u"DELETE FROM Nakladnaya"_s); },
     [](T&) {
         EXPECT_EQ(T::calendarDay(), kZeroDate);
         // With no record the edits are empty, so the check stops at the date and no invoice is
         // started.
         Fmnakl->Button1->click();
         EXPECT_EQ(T::state(), DataSetState::Browse);
         // The first click only starts the invoice: the calendar goes back to the record's date,
         // and the clicked 18 is not taken.
         clickDay(Fmnakl->MonthCalendar1, 18);
         EXPECT_EQ(T::state(), DataSetState::Insert);
         EXPECT_EQ(T::dateOfRecord(), kZeroDate);
         EXPECT_EQ(T::calendarDay(), kZeroDate);
         // Now the invoice is being entered, and the click counts. The calendar shows December
         // 1899, the month of the zero date, so day 18 gives 18.12.1899.
         clickDay(Fmnakl->MonthCalendar1, 18);
         EXPECT_EQ(T::dateOfRecord(), QDate(1899, 12, 18));
         Fmnakl->nakl->first();  // settles
     },
     {u"Не введена дата"_s},
     [](T& t) {
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), 1);
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s, u"NDate = '1899-12-18'"_s), 1);
     }},
    {"AClickOnAShownInvoiceRestoresItsDateAndASecondClickSetsIt",
     {},
     [](T&) {
         // The steps below count on starting at invoice 2, dated 22.01.2025. A failed ASSERT
         // leaves just this lambda, and the case's check still runs.
         ASSERT_EQ(Fmnakl->naklNID->asFloat(), 2.0);
         // In Browse a click puts the record in Edit and takes the calendar back to the 22nd; the
         // same click repeated in Edit sets the 18th.
         clickDay(Fmnakl->MonthCalendar1, 18);
         EXPECT_EQ(T::state(), DataSetState::Edit);
         EXPECT_EQ(T::dateOfRecord(), QDate(2025, 1, 22));
         EXPECT_EQ(T::calendarDay(), QDate(2025, 1, 22));
         clickDay(Fmnakl->MonthCalendar1, 18);
         EXPECT_EQ(T::dateOfRecord(), QDate(2025, 1, 18));
         // Moving on posts the edit, so the date can then be read from the store.
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"2025-01-18"_s); }},
    {"ReturnOnTheCalendarDoesWhatAClickDoesAndAnArrowKeyNothing",
     {},
     [](T&) {
         QWidget* days = Fmnakl->MonthCalendar1;
         days->setFocus();
         // The arrow moves the calendar's selection without touching the record. The first Return
         // therefore acts as a first click and restores the 22nd; after another arrow the second
         // Return sets the 23rd.
         QTest::keyClick(days, Qt::Key_Right);
         EXPECT_EQ(T::state(), DataSetState::Browse);
         QTest::keyClick(days, Qt::Key_Return);
         EXPECT_EQ(T::dateOfRecord(), QDate(2025, 1, 22));
         QTest::keyClick(days, Qt::Key_Right);
         QTest::keyClick(days, Qt::Key_Return);
         EXPECT_EQ(T::dateOfRecord(), QDate(2025, 1, 23));
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"2025-01-23"_s); }},
    {"MovingToAnotherInvoiceMovesTheCalendarAndEditsNothing",
     {},
     [](T&) {
         // Goes from invoice 2 to 37, back by a mouse click on the top row, and to 37 again, so
         // the calendar follows moves made by the cursor and by the grid alike.
         Fmnakl->nakl->next();
         T::clickTopRow();
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) {
         EXPECT_EQ(Fmnakl->naklNID->asFloat(), 37.0);
         EXPECT_EQ(T::calendarDay(), QDate(2025, 12, 10));
         EXPECT_EQ(T::state(), DataSetState::Browse);
         // The calendar's own moves must not be taken for a chosen day, which would have redated
         // invoice 2.
         EXPECT_EQ(t.storedDate(2), u"2025-01-22"_s);
     }},
    {"ATypedDateMovesTheCalendarAndIsTheSavedDate",
     {},
     [](T&) {
         T::typeAndLeave(Fmnakl->DBEdit2, u"05.03.2025"_s);
         EXPECT_EQ(T::calendarDay(), QDate(2025, 3, 5));
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"2025-03-05"_s); }},
    {"ADateStillBeingTypedIsWrittenBeforeTheDateStep",
     {},
     [](T&) {
         Fmnakl->Button1->click();
         T::fill(u"101"_s, {});
         // The date is still in the edit when the button is clicked, as click() takes no focus
         // away. Were it not written first, the date step would work with an invoice that has no
         // date yet.
         T::type(Fmnakl->DBEdit2, u"07.04.2025"_s);
         Fmnakl->Button1->click();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(101), u"2025-04-07"_s); }},
    // A settle that posts: the date step runs in the settle and again in its post.
    {"LeavingAnUntouchedNewInvoiceSavesItDatedTheZeroDate",
     {},
     [](T&) {
         Fmnakl->Button1->click();
         // A click on another row settles the blank invoice, which is posted although nothing was
         // entered: no completeness check stands in this way, unlike with the button.
         T::clickTopRow();
     },
     {},
     [](T& t) {
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), kInvoices + 1);
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s, u"NID IS NULL AND NDate = '1899-12-30' AND NtID IS NULL"_s), 1);
         EXPECT_EQ(T::state(), DataSetState::Browse);
     }},
    // The calendar stays within the dates the store holds, at both ends.
    {"AtDecember9999TheCalendarGoesNoFurtherAndAClickedDayIsSaved",
     [](T& t) { t.store.exec(u"UPDATE Nakladnaya SET NDate = '9999-12-30' WHERE NID = 2"_s); },
     [](T&) {
         MonthCalendar* calendar = Fmnakl->MonthCalendar1;
         // The point lies 8 pixels in from the top right corner. The month after December 9999
         // cannot be shown, so the click must change nothing.
         QTest::mouseClick(calendar, Qt::LeftButton, {}, {calendar->width() - 8, 8});  // the arrow on
         EXPECT_EQ(calendar->yearShown(), 9999);
         EXPECT_EQ(calendar->monthShown(), 12);
         // Two clicks, as on any saved invoice: the first restores the 30th, the second sets the
         // 18th.
         clickDay(calendar, 18);
         clickDay(calendar, 18);
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"9999-12-18"_s); }},
    {"AtJanuaryOfTheFirstYearTheCalendarGoesNoFurtherBackAndAClickedDayIsSaved",
     [](T& t) { t.store.exec(u"UPDATE Nakladnaya SET NDate = '0001-01-05' WHERE NID = 2"_s); },
     [](T&) {
         MonthCalendar* calendar = Fmnakl->MonthCalendar1;
         // The mirror image of the case above, at the top left corner, where January of year 1 has
         // no month before it.
         QTest::mouseClick(calendar, Qt::LeftButton, {}, {8, 8});  // the arrow back
         EXPECT_EQ(calendar->yearShown(), 1);
         EXPECT_EQ(calendar->monthShown(), 1);
         clickDay(calendar, 18);
         clickDay(calendar, 18);
         Fmnakl->nakl->next();
     },
     {},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"0001-01-18"_s); }},
    {"ADateTheStoreCannotHoldIsRefusedWithTheConversionErrorNotReplaced",
     {},
     [](T&) {
         // The refused conversion is reported as a message, which the case expects, instead of
         // ending the test. The record is already in Edit by then and keeps its old date.
         kit::ui::guarded([] {
             Fmnakl->nakl->edit();
             Fmnakl->naklNDate->setAsDate(QDate(10000, 1, 5));
         });
         EXPECT_EQ(T::dateOfRecord(), QDate(2025, 1, 22));
         EXPECT_EQ(T::calendarDay(), QDate(2025, 1, 22));
         Fmnakl->nakl->next();
     },
     {u"«05.01.10000» — неправильная дата для поля Дата: дата вне допустимого диапазона"_s},
     [](T& t) { EXPECT_EQ(t.storedDate(2), u"2025-01-22"_s); }},
    {"DeletingAnUntouchedNewInvoiceDropsIt",
     {},
     [](T&) {
         Fmnakl->Button1->click();
         // Nothing was posted, so deleting just drops the blank row: the store and the display
         // both count as many invoices as before.
         Fmnakl->Button2->click();
     },
     {},
     [](T& t) {
         EXPECT_EQ(t.store.count(u"Nakladnaya"_s), kInvoices);
         EXPECT_EQ(T::state(), DataSetState::Browse);
         EXPECT_EQ(Fmnakl->nakl->displayCount(), kInvoices);
     }},
};

// Joins the fixture to the case table; the tests further down use the plain fixture and run once
// each.
class InvoiceSteps : public InvoiceWindow, public ::testing::WithParamInterface<InvoiceCase> {};

TEST_P(InvoiceSteps, CheckAndDateStep) {
    const InvoiceCase& c = GetParam();
    // arrange changes the store past the cursor, so the cursor is brought up to date before the
    // window shows the first record.
    if (c.arrange) {
        c.arrange(*this);
        Fmnakl->nakl->resyncIfStale();
    }
    whileShown(Fmnakl, [&] {
        c.act(*this);
        // Compared before check runs and as a whole list, so an extra message fails the case as
        // surely as a missing one.
        EXPECT_EQ(messages.texts(), c.messages);
        c.check(*this);
    });
}

INSTANTIATE_TEST_SUITE_P(InvoiceWindow, InvoiceSteps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InvoiceCase>& info) { return info.param.name; });

TEST_F(InvoiceWindow, InvoicesStandInGoodsNumberOrder) {
    QList<double> goods;
    QList<double> numbers;
    kit::TableCursor* nakl = Fmnakl->nakl;
    for (nakl->first(); !nakl->eof(); nakl->next()) {
        goods.append(Fmnakl->naklNtID->asFloat());
        numbers.append(Fmnakl->naklNID->asFloat());
    }
    EXPECT_EQ(goods.size(), kInvoices);
    EXPECT_TRUE(std::is_sorted(goods.begin(), goods.end()));
    // Numbers out of sequence show that the order comes from the goods. The cases above rely on
    // this start: invoice 2 first, then 37.
    EXPECT_EQ(numbers.mid(0, 3), (QList<double>{2, 37, 1}));
    whileShown(Fmnakl, [] {
        Fmnakl->nakl->first();
        EXPECT_EQ(Fmnakl->DBGrid1->model()->index(1, 0).data().toString(), u"37"_s);
    });
}

TEST_F(InvoiceWindow, PanelShowsTheGoodsItemAndItsFirstStockPlace) {
    // Name and supply price of the goods, then quantity, price and sum of the stock place; for the
    // first invoice 150 × 465 = 69750.
    const auto panel = [] {
        return QStringList{Fmnakl->DBEdit8->text(), Fmnakl->DBEdit9->text(), Fmnakl->DBEdit10->text(),
                           Fmnakl->DBEdit11->text(), Fmnakl->DBEdit12->text()};
    };
    whileShown(Fmnakl, [&] {
        EXPECT_EQ(panel(), (QStringList{u"Бумага офисная А4, 500 л."_s, u"389,50\u00A0₽"_s, u"150"_s,
                                        u"465,00\u00A0₽"_s, u"69750,00\u00A0₽"_s}));
        // Goods 11 has no stock place: name and supply price, and three empty stock edits.
        typeAndLeave(Fmnakl->DBEdit4, u"11"_s);
        Fmnakl->DBEdit1->setFocus();
        EXPECT_EQ(panel(),
                  (QStringList{u"Пакеты для мусора 60 л, 20 шт."_s, u"71,50\u00A0₽"_s, u""_s, u""_s, u""_s}));
        // The panel has followed a goods number that is still unsaved, so it reads the record
        // being edited and not the stored one.
        EXPECT_EQ(state(), DataSetState::Edit);
    });
}

TEST_F(InvoiceWindow, QuantityPriceAndSumRefuseNegativeValuesDuringTheSettle) {
    struct Case {
        kit::DBEdit* edit;
        QString message;
    };
    const Case cases[] = {{Fmnakl->DBEdit5, u"Кол-во не может быть отрицательным!"_s},
                          {Fmnakl->DBEdit6, u"Цена не может быть отрицательной!"_s},
                          {Fmnakl->DBEdit7, u"Сумма не может быть отрицательной!"_s}};
    whileShown(Fmnakl, [&] {
        for (const Case& c : cases) {
            messages.clear();
            type(c.edit, u"-1"_s);
            // The typed value is settled before the completeness check, so the message is the
            // rule's own and no new invoice begins.
            Fmnakl->Button1->click();
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_EQ(state(), DataSetState::Edit);
            // Drops the refused value, so the next case starts again from the stored invoice 2.
            Fmnakl->nakl->cancel();
        }
    });
    EXPECT_EQ(store.count(u"Nakladnaya"_s), kInvoices);
    // The invoice is as it was before the three attempts, its sum still 40 × 465 = 18600.
    EXPECT_EQ(store.count(u"Nakladnaya"_s,
                          u"NID = 2 AND \"Nkol-vo\" = 40 AND NCena = 465 AND NSum = 18600 AND "
                          u"NDate = '2025-01-22'"_s),
              1);
}

TEST_F(InvoiceWindow, DeleteIsUnguardedAndStockOpensTheWarehouseWindow) {
    EXPECT_EQ(modalOpenedBy([] { Fmnakl->Button3->click(); }), u"Склад"_s);
    // With the table emptied, the delete button has no record to work on and must answer with an
    // error message.
    store.exec(u"DELETE FROM Nakladnaya"_s);
    Fmnakl->nakl->resyncIfStale();
    Fmnakl->Button2->click();
    // Has to be an ASSERT: the lines after it index the first message, which an empty list does
    // not have.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(u"набор данных пуст"_s));
}

}  // namespace
