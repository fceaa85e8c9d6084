// Two copies of the real program over one office, on a data file and on the server: what one clerk
// saves shows in the other clerk's open window by itself, the other clerk touching nothing: a renamed
// supplier or goods item, a new supplier, a new invoice (in the invoices window, and among her
// current buyer's invoices in the buyers window), a buyer deleted; only the rows that show it are
// painted anew, her current record, the rows above it and the scroll position stay; and text she is
// typing stays in its cell meanwhile. How soon a save shows is the live latency figure of bench/: a
// test run among others cannot time it, and only waits for it long enough.
//
// The other clerk's screen is watched as pictures of it, since any key or click would make the grid
// catch up by itself; what a row shows is then read as the clerk would copy it, Ctrl+C on the
// current cell (see OfficeServerE2eTest.cpp), once the pictures have shown what they must.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <thread>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kRow2Y = 42;    // the grid's second row, from the window's top
constexpr int kRowHalf = 10;  // and the lines around it that belong to it

// A window with a grid of names at its top and the current record's edits below it.
struct Window {
    const char* name;
    std::vector<unsigned long> menuKeys;  // from the main menu's first menu, "Поставщик"
    std::string title;
    QString table, field;  // of the name
    int nameX;             // the name's column, from the window's left
    int nameEditY;         // the middle of the name's edit, from the window's top
};

unsigned long open(TarveloOnX& tarvelo, e2e::Input& input, const std::vector<unsigned long>& menuKeys,
                   const std::string& title) {
    const auto window = tarvelo.openFromMenu(input, menuKeys, title);
    if (!window) throw std::runtime_error("the window did not open: " + tarvelo.whatWasSeen());
    return *window;
}

QString copied(TarveloOnX& tarvelo, e2e::Input& input) {
    e2e::clearClipboard(tarvelo.display());
    input.keyWith(XK_Control_L, XK_c);
    const auto text = e2e::clipboardText(tarvelo.display(), 5s);
    return text ? QString::fromStdString(*text) : u"(nothing copied)"_s;
}

// What a window shows, as a picture of the screen cut to it.
QImage pictureOf(TarveloOnX& tarvelo, e2e::Input& input, unsigned long window) {
    static QTemporaryDir folder;
    const QString png = folder.filePath(u"screen.png"_s);
    e2e::screenshot(tarvelo.display(), png.toStdString());
    const auto [left, top] = input.origin(window);
    const auto size = e2e::windowSize(tarvelo.display(), window);
    if (!size) throw std::runtime_error("the window is gone: " + tarvelo.whatWasSeen());
    return QImage(png).copy(left, top, size->first, size->second);
}

// The lines of the window, from its top, on which the pictures differ, outside the part to leave aside.
QList<int> linesChanged(const QImage& before, const QImage& after, const QRect& aside = {}) {
    QList<int> lines;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && !aside.contains(x, y)) {
                lines.append(y);
                break;
            }
    return lines;
}

// The lines that changed in the first picture of the window that differs from `before` outside the
// band of lines to leave aside, taken within the time allowed since the first clerk's saving key;
// none when none did.
QList<int> changesWithin(TarveloOnX& tarvelo, e2e::Input& input, unsigned long window, const QImage& before,
                         const QElapsedTimer& sinceSaved, std::chrono::milliseconds allowed,
                         std::pair<int, int> aside = {-1, -1}, const QRect& scrollBar = {}) {
    while (sinceSaved.elapsed() < allowed.count()) {
        QList<int> lines = linesChanged(before, pictureOf(tarvelo, input, window), scrollBar);
        lines.removeIf([&](int y) { return aside.first <= y && y <= aside.second; });
        if (!lines.isEmpty()) return lines;
    }
    return {};
}

// The first clerk gives the current supplier a new surname, typed over the cell, Return into the
// record, Down to save it; the next supplier is current then. The time since the saving key.
QElapsedTimer renameTheCurrent(e2e::Input& input, const char* surname) {
    input.type(surname);
    input.key(XK_Return);
    QElapsedTimer sinceSaved;
    sinceSaved.start();
    input.key(XK_Down);
    return sinceSaved;
}

void waitStored(TempStore& office, const Window& w, const char* name) {
    for (int i = 0; i < 100 && office.count(w.table, w.field + u" = ?"_s, {QString::fromLatin1(name)}) == 0; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(office.count(w.table, w.field + u" = ?"_s, {QString::fromLatin1(name)}), 1) << "not saved: " << name;
}

struct Office {
    const char* name;
    bool onServer;
};

// From the first clerk's saving key to the other copy showing it, at the most.
constexpr auto kAllowed = 5s;

class LiveWindowsE2e : public ::testing::TestWithParam<std::tuple<Office, Window>> {};

TEST_P(LiveWindowsE2e, WhatOneClerkSavesShowsInTheOtherClerksOpenWindowByItself) {
    const auto& [o, w] = GetParam();
    auto office = std::make_shared<TempStore>(TempStore::Content::Demo, o.onServer);
    TarveloOnX first(office), second(office);
    e2e::Input firstInput(first.display()), secondInput(second.display());

    // The second clerk stands on the second record's name, and from now on touches nothing.
    const unsigned long secondsWindow = open(second, secondInput, w.menuKeys, w.title);
    {
        const auto [left, top] = secondInput.origin(secondsWindow);
        secondInput.click(left + w.nameX, top + kRow2Y);
    }
    ASSERT_NE(copied(second, secondInput), u"Orlov"_s) << second.whatWasSeen();

    // The first clerk renames that record: only its row and its edit change on the second clerk's
    // screen.
    const unsigned long firstsWindow = open(first, firstInput, w.menuKeys, w.title);
    {
        const auto [left, top] = firstInput.origin(firstsWindow);
        firstInput.click(left + w.nameX, top + kRow2Y);
    }
    const QImage before = pictureOf(second, secondInput, secondsWindow);
    const QElapsedTimer renamed = renameTheCurrent(firstInput, "Orlov");
    const QList<int> changed = changesWithin(second, secondInput, secondsWindow, before, renamed, kAllowed);
    ASSERT_NO_FATAL_FAILURE(waitStored(*office, w, "Orlov")) << first.whatWasSeen();
    ASSERT_FALSE(changed.isEmpty()) << "the other clerk's grid did not show the save\n" << second.whatWasSeen();
    const auto within = [](int y, int middle) { return middle - kRowHalf <= y && y <= middle + kRowHalf; };
    EXPECT_TRUE(within(changed.first(), kRow2Y)) << "the record's row is as it was, or a line above it changed";
    EXPECT_TRUE(within(changed.last(), w.nameEditY)) << "the name's edit is as it was, or a line below it changed";
    for (int y : changed) EXPECT_TRUE(within(y, kRow2Y) || within(y, w.nameEditY)) << "line " << y << " changed";
    EXPECT_EQ(copied(second, secondInput), u"Orlov"_s) << second.whatWasSeen();

    // The second clerk starts typing a name; the first renames the next record meanwhile, whose row
    // changes while the typed text stays.
    secondInput.type("Sid");
    const QImage typing = pictureOf(second, secondInput, secondsWindow);
    const QElapsedTimer renamedNext = renameTheCurrent(firstInput, "Lebedev");
    EXPECT_FALSE(changesWithin(second, secondInput, secondsWindow, typing, renamedNext, kAllowed,
                               {kRow2Y - kRowHalf, kRow2Y + kRowHalf})
                     .isEmpty())
        << "the other clerk's grid did not show the save while she typed\n"
        << second.whatWasSeen();
    ASSERT_NO_FATAL_FAILURE(waitStored(*office, w, "Lebedev")) << first.whatWasSeen();
    secondInput.keyWith(XK_Control_L, XK_a);
    EXPECT_EQ(copied(second, secondInput), u"Sid"_s) << "the text being typed was lost\n" << second.whatWasSeen();
    secondInput.key(XK_Escape);
    secondInput.key(XK_Escape);

    for (auto [copy, window] : {std::pair{&first, firstsWindow}, std::pair{&second, secondsWindow}}) {
        e2e::closeWindow(copy->display(), window);
        e2e::waitGone(copy->display(), w.title, 10s);
        EXPECT_EQ(copy->closeMainWindow(), std::optional<int>(0)) << copy->whatWasSeen();
    }
    EXPECT_EQ(office->count(w.table, w.field + u" = 'Sid'"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offices, LiveWindowsE2e,
    ::testing::Combine(::testing::Values(Office{"OnADataFile", false}, Office{"OnTheServer", true}),
                       ::testing::Values(
                           Window{
                               "Suppliers", {XK_Down, XK_Return}, "Поставщик", u"postavshik"_s, u"PName1"_s, 150, 268},
                           Window{"Goods", {XK_Down, XK_Right, XK_Return}, "Товар", u"Tovar"_s, u"TName"_s, 200, 272})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

// A window with a grid, opened from the main menu as in Window.
struct GridWindow {
    std::vector<unsigned long> menuKeys;
    std::string title;
    int row2Y;           // the middle of the grid's second row, from the window's top
    QString row2Number;  // what that row's first cell shows
};

const GridWindow kSuppliers{{XK_Down, XK_Return}, "Поставщик", 42, u"2"_s};
const GridWindow kInvoices{{XK_Right, XK_Right, XK_Right, XK_Return}, "Накладная", 111, u"37"_s};
const GridWindow kBuyers{{XK_Right, XK_Right, XK_Right, XK_Right, XK_Return}, "Покупатель", 42, u"2"_s};

// What the first clerk saves in her window, and what of the second clerk's window shows it.
struct Save {
    const char* name;
    GridWindow firsts, seconds;
    const char* prepared;  // a statement run on the office before the programs start
    // The first clerk's keys up to the saving key, from the first cell of her grid's second row.
    void (*upToTheSave)(TarveloOnX&, e2e::Input&);
    unsigned long savingKey;
    QString table, condition;  // the record saved or deleted
    int countSaved;
    std::pair<int, int> showing;  // the lines of the second clerk's window that show it
    // The scroll bar there, whose handle grows or shrinks with the rows while it stays where it was.
    QRect scrollBar;
};

// A new record after the last, its first cells typed; Return into the record, and moving off it
// (the saving key) saves it.
void appendInTheGrid(e2e::Input& input, std::initializer_list<const char*> cells) {
    input.keyWith(XK_Control_L, XK_End);
    input.key(XK_Down);
    bool first = true;
    for (const char* cell : cells) {
        if (!first) input.key(XK_Tab);
        first = false;
        input.type(cell);
    }
    input.key(XK_Return);
}

void newSupplier(TarveloOnX&, e2e::Input& input) { appendInTheGrid(input, {"2,5", "Orlov"}); }
// Number, date (left to the calendar), buyer, goods item, quantity.
void newInvoiceOfGoods1(TarveloOnX&, e2e::Input& input) { appendInTheGrid(input, {"61", "", "1", "1", "10"}); }
void newInvoiceOfBuyer2(TarveloOnX&, e2e::Input& input) { appendInTheGrid(input, {"61", "", "2", "1", "10"}); }

// The grid asks before it deletes; Return answers yes (the saving key).
void deleteTheNextRecord(TarveloOnX& tarvelo, e2e::Input& input) {
    input.key(XK_Down);
    input.keyWith(XK_Control_L, XK_Delete);
    if (!e2e::findWindow(tarvelo.display(), "Tarvelo", 20s))
        throw std::runtime_error("no question asked: " + tarvelo.whatWasSeen());
}

// The record saved or deleted stands on the grid's third row, below the second clerk's current
// record; or, an invoice of her current buyer, among the buyer's invoices below the current one.
const Save kSaves[] = {
    {"NewSupplier",
     kSuppliers,
     kSuppliers,
     nullptr,
     newSupplier,
     XK_Up,
     u"postavshik"_s,
     u"PID = 2.5 AND PName1 = 'Orlov'"_s,
     1,
     {52, 184},
     QRect(899, 0, 15, 172)},
    // Invoices stand in goods-number order, then by number: the third of the goods item 1.
    {"NewInvoice",
     kInvoices,
     kInvoices,
     nullptr,
     newInvoiceOfGoods1,
     XK_Up,
     u"Nakladnaya"_s,
     u"NID = 61 AND NtID = 1"_s,
     1,
     {121, 257},
     QRect(699, 69, 15, 172)},
    {"NewInvoiceOfHerBuyer",
     kInvoices,
     kBuyers,
     nullptr,
     newInvoiceOfBuyer2,
     XK_Up,
     u"Nakladnaya"_s,
     u"NID = 61 AND NpokID = 2"_s,
     1,
     {259, 403},
     QRect(901, 225, 15, 180)},
    // A buyer without invoices may go.
    {"DeleteBuyer",
     kBuyers,
     kBuyers,
     "INSERT INTO pokupatel (PokID, PokName1) VALUES (2.5, 'Orlov')",
     deleteTheNextRecord,
     XK_Return,
     u"pokupatel"_s,
     u"PokID = 2.5"_s,
     0,
     {52, 158},
     QRect(909, 0, 15, 146)},
};

class LiveWindowsSavesE2e : public ::testing::TestWithParam<std::tuple<Office, Save>> {};

TEST_P(LiveWindowsSavesE2e, WhatOneClerkSavesShowsInTheOtherClerksOpenWindowWithNothingOfHersMoved) {
    const auto& [o, s] = GetParam();
    auto office = std::make_shared<TempStore>(TempStore::Content::Demo, o.onServer);
    if (s.prepared) office->exec(QString::fromLatin1(s.prepared));
    TarveloOnX first(office), second(office);
    e2e::Input firstInput(first.display()), secondInput(second.display());
    constexpr int kFirstColumnX = 40;

    // The second clerk stands on the second row, and from now on touches nothing.
    const unsigned long secondsWindow = open(second, secondInput, s.seconds.menuKeys, s.seconds.title);
    {
        const auto [left, top] = secondInput.origin(secondsWindow);
        secondInput.click(left + kFirstColumnX, top + s.seconds.row2Y);
    }
    ASSERT_EQ(copied(second, secondInput), s.seconds.row2Number) << second.whatWasSeen();

    const unsigned long firstsWindow = open(first, firstInput, s.firsts.menuKeys, s.firsts.title);
    {
        const auto [left, top] = firstInput.origin(firstsWindow);
        firstInput.click(left + kFirstColumnX, top + s.firsts.row2Y);
    }
    s.upToTheSave(first, firstInput);
    const QImage before = pictureOf(second, secondInput, secondsWindow);
    QElapsedTimer sinceSaved;
    sinceSaved.start();
    firstInput.key(s.savingKey);
    const QList<int> changed =
        changesWithin(second, secondInput, secondsWindow, before, sinceSaved, kAllowed, {-1, -1}, s.scrollBar);
    EXPECT_FALSE(changed.isEmpty()) << "the other clerk's window did not show the save\n" << second.whatWasSeen();
    for (int i = 0; i < 100 && office->count(s.table, s.condition) != s.countSaved; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(office->count(s.table, s.condition), s.countSaved) << first.whatWasSeen();

    // The rows above the record's, hers among them, are as they were, and so is all else.
    QList<int> elsewhere = changed;
    elsewhere.removeIf([&](int y) { return s.showing.first <= y && y <= s.showing.second; });
    EXPECT_TRUE(elsewhere.isEmpty()) << "lines changed outside " << s.showing.first << "–" << s.showing.second
                                     << ", from line " << elsewhere.value(0) << " to "
                                     << elsewhere.value(elsewhere.size() - 1);
    EXPECT_EQ(copied(second, secondInput), s.seconds.row2Number) << second.whatWasSeen();

    for (auto [copy, window, title] :
         {std::tuple{&first, firstsWindow, s.firsts.title}, std::tuple{&second, secondsWindow, s.seconds.title}}) {
        e2e::closeWindow(copy->display(), window);
        e2e::waitGone(copy->display(), title, 10s);
        EXPECT_EQ(copy->closeMainWindow(), std::optional<int>(0)) << copy->whatWasSeen();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offices, LiveWindowsSavesE2e,
    ::testing::Combine(::testing::Values(Office{"OnADataFile", false}, Office{"OnTheServer", true}),
                       ::testing::ValuesIn(kSaves)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

}  // namespace
