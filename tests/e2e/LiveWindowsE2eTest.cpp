// Two copies of the real program over one office, on a data file and on the server: what one clerk
// saves shows in the other clerk's open suppliers window by itself, the other clerk touching
// nothing: the row of the record changed is painted anew and nothing else on her screen moves;
// and text she is typing stays in its cell meanwhile.
//
// The other clerk's screen is watched as pictures of it, since any key or click would make the grid
// catch up by itself; what a row shows is then read as the clerk would copy it, Ctrl+C on the
// current cell (see OfficeServerE2eTest.cpp).

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <thread>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kSurnameX = 150;  // the surname column, from the window's left
constexpr int kRow2Y = 42;      // the grid's second row, from the window's top
constexpr int kRowHalf = 10;    // and the lines around it that belong to it
constexpr int kSurnameEditY = 268;  // the middle of the surname's edit, below the grid

unsigned long openSuppliers(TarveloOnX& tarvelo, e2e::Input& input) {
    const auto window = tarvelo.openFromMenu(input, {XK_Down, XK_Return}, "Поставщик");
    if (!window) throw std::runtime_error("the suppliers window did not open: " + tarvelo.whatWasSeen());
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

// The lines of the window, from its top, on which the pictures differ.
QList<int> linesChanged(const QImage& before, const QImage& after) {
    QList<int> lines;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                lines.append(y);
                break;
            }
    return lines;
}

// The lines that changed in the first picture of the window that differs from `before` outside the
// band of lines to leave aside, taken within the time allowed; none when none did.
QList<int> changesWithin(TarveloOnX& tarvelo, e2e::Input& input, unsigned long window, const QImage& before,
                         std::chrono::milliseconds allowed, std::pair<int, int> aside = {-1, -1}) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < allowed.count()) {
        QList<int> lines = linesChanged(before, pictureOf(tarvelo, input, window));
        lines.removeIf([&](int y) { return aside.first <= y && y <= aside.second; });
        if (!lines.isEmpty()) return lines;
    }
    return {};
}

// The first clerk gives the current supplier a new surname, typed over the cell, Return into the
// record, Down to save it; the next supplier is current then.
void renameTheCurrent(e2e::Input& input, const char* surname) {
    input.type(surname);
    input.key(XK_Return);
    input.key(XK_Down);
}

void waitStored(TempStore& office, const QString& condition) {
    for (int i = 0; i < 100 && office.count(u"postavshik"_s, condition) == 0; ++i) std::this_thread::sleep_for(20ms);
}

struct Office {
    const char* name;
    bool onServer;
    std::chrono::milliseconds allowed;  // from the save stored to the other copy showing it
};

void PrintTo(const Office& o, std::ostream* os) { *os << o.name; }

class LiveWindowsE2e : public ::testing::TestWithParam<Office> {};

TEST_P(LiveWindowsE2e, WhatOneClerkSavesShowsInTheOtherClerksOpenWindowByItself) {
    const Office& o = GetParam();
    auto office = std::make_shared<TempStore>(TempStore::Content::Demo, o.onServer);
    TarveloOnX first(office), second(office);
    e2e::Input firstInput(first.display()), secondInput(second.display());

    // The second clerk stands on the second supplier's surname, and from now on touches nothing.
    const unsigned long secondsWindow = openSuppliers(second, secondInput);
    {
        const auto [left, top] = secondInput.origin(secondsWindow);
        secondInput.click(left + kSurnameX, top + kRow2Y);
    }
    const QString surname = office->scalar(u"SELECT PName1 FROM postavshik ORDER BY PID LIMIT 1 OFFSET 1"_s).toString();
    ASSERT_EQ(copied(second, secondInput), surname) << second.whatWasSeen();

    // The first clerk renames that supplier: only its row changes on the second clerk's screen.
    const unsigned long firstsWindow = openSuppliers(first, firstInput);
    {
        const auto [left, top] = firstInput.origin(firstsWindow);
        firstInput.click(left + kSurnameX, top + kRow2Y);
    }
    const QImage before = pictureOf(second, secondInput, secondsWindow);
    renameTheCurrent(firstInput, "Orlov");
    waitStored(*office, u"PName1 = 'Orlov'"_s);
    ASSERT_EQ(office->count(u"postavshik"_s, u"PName1 = 'Orlov'"_s), 1) << first.whatWasSeen();
    const QList<int> changed = changesWithin(second, secondInput, secondsWindow, before, o.allowed);
    ASSERT_FALSE(changed.isEmpty()) << "the other clerk's grid did not show the save\n" << second.whatWasSeen();
    // The grid's row and the bound surname edit below the grid, nothing else.
    const auto within = [](int y, int middle) { return middle - kRowHalf <= y && y <= middle + kRowHalf; };
    EXPECT_TRUE(within(changed.first(), kRow2Y)) << "the supplier's row is as it was, or a line above it changed";
    EXPECT_TRUE(within(changed.last(), kSurnameEditY)) << "the surname's edit is as it was, or a line below it changed";
    for (int y : changed)
        EXPECT_TRUE(within(y, kRow2Y) || within(y, kSurnameEditY)) << "line " << y << " changed";
    EXPECT_EQ(copied(second, secondInput), u"Orlov"_s) << second.whatWasSeen();

    // The second clerk starts typing a surname; the first renames the next supplier meanwhile,
    // whose row changes while the typed text stays.
    secondInput.type("Sid");
    const QImage typing = pictureOf(second, secondInput, secondsWindow);
    renameTheCurrent(firstInput, "Lebedev");
    waitStored(*office, u"PName1 = 'Lebedev'"_s);
    ASSERT_EQ(office->count(u"postavshik"_s, u"PName1 = 'Lebedev'"_s), 1) << first.whatWasSeen();
    EXPECT_FALSE(
        changesWithin(second, secondInput, secondsWindow, typing, o.allowed, {kRow2Y - kRowHalf, kRow2Y + kRowHalf})
            .isEmpty())
        << "the other clerk's grid did not show the save while she typed\n"
        << second.whatWasSeen();
    secondInput.keyWith(XK_Control_L, XK_a);
    EXPECT_EQ(copied(second, secondInput), u"Sid"_s) << "the text being typed was lost\n" << second.whatWasSeen();
    secondInput.key(XK_Escape);
    secondInput.key(XK_Escape);

    for (auto [copy, window] : {std::pair{&first, firstsWindow}, std::pair{&second, secondsWindow}}) {
        e2e::closeWindow(copy->display(), window);
        e2e::waitGone(copy->display(), "Поставщик", 10s);
        EXPECT_EQ(copy->closeMainWindow(), std::optional<int>(0)) << copy->whatWasSeen();
    }
    EXPECT_EQ(office->count(u"postavshik"_s, u"PName1 = 'Sid'"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(Offices, LiveWindowsE2e,
                         ::testing::Values(Office{"OnADataFile", false, 500ms}, Office{"OnTheServer", true, 1000ms}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
