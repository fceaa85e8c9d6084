// Two copies of the real program over one office, on a data file and on the server: what one clerk
// saves shows in the other clerk's open suppliers or goods window by itself, the other clerk touching
// nothing: the row of the record changed is painted anew and nothing else on her screen moves;
// and text she is typing stays in its cell meanwhile.
//
// The other clerk's screen is watched as pictures of it, since any key or click would make the grid
// catch up by itself; what a row shows is then read as the clerk would copy it, Ctrl+C on the
// current cell (see OfficeServerE2eTest.cpp), once the pictures have shown what they must.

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

unsigned long open(TarveloOnX& tarvelo, e2e::Input& input, const Window& w) {
    const auto window = tarvelo.openFromMenu(input, w.menuKeys, w.title);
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

void waitStored(TempStore& office, const Window& w, const char* name) {
    for (int i = 0; i < 100 && office.count(w.table, w.field + u" = ?"_s, {QString::fromLatin1(name)}) == 0; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(office.count(w.table, w.field + u" = ?"_s, {QString::fromLatin1(name)}), 1) << "not saved: " << name;
}

struct Office {
    const char* name;
    bool onServer;
    std::chrono::milliseconds allowed;  // from the save seen stored to the other copy showing it
};

class LiveWindowsE2e : public ::testing::TestWithParam<std::tuple<Office, Window>> {};

TEST_P(LiveWindowsE2e, WhatOneClerkSavesShowsInTheOtherClerksOpenWindowByItself) {
    const auto& [o, w] = GetParam();
    auto office = std::make_shared<TempStore>(TempStore::Content::Demo, o.onServer);
    TarveloOnX first(office), second(office);
    e2e::Input firstInput(first.display()), secondInput(second.display());

    // The second clerk stands on the second record's name, and from now on touches nothing.
    const unsigned long secondsWindow = open(second, secondInput, w);
    {
        const auto [left, top] = secondInput.origin(secondsWindow);
        secondInput.click(left + w.nameX, top + kRow2Y);
    }
    ASSERT_NE(copied(second, secondInput), u"Orlov"_s) << second.whatWasSeen();

    // The first clerk renames that record: only its row and its edit change on the second clerk's
    // screen.
    const unsigned long firstsWindow = open(first, firstInput, w);
    {
        const auto [left, top] = firstInput.origin(firstsWindow);
        firstInput.click(left + w.nameX, top + kRow2Y);
    }
    const QImage before = pictureOf(second, secondInput, secondsWindow);
    renameTheCurrent(firstInput, "Orlov");
    ASSERT_NO_FATAL_FAILURE(waitStored(*office, w, "Orlov")) << first.whatWasSeen();
    const QList<int> changed = changesWithin(second, secondInput, secondsWindow, before, o.allowed);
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
    renameTheCurrent(firstInput, "Lebedev");
    ASSERT_NO_FATAL_FAILURE(waitStored(*office, w, "Lebedev")) << first.whatWasSeen();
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
        e2e::waitGone(copy->display(), w.title, 10s);
        EXPECT_EQ(copy->closeMainWindow(), std::optional<int>(0)) << copy->whatWasSeen();
    }
    EXPECT_EQ(office->count(w.table, w.field + u" = 'Sid'"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offices, LiveWindowsE2e,
    ::testing::Combine(::testing::Values(Office{"OnADataFile", false, 500ms}, Office{"OnTheServer", true, 1000ms}),
                       ::testing::Values(Window{"Suppliers", {XK_Down, XK_Return}, "Поставщик", u"postavshik"_s,
                                                u"PName1"_s, 150, 268},
                                         Window{"Goods", {XK_Down, XK_Right, XK_Return}, "Товар", u"Tovar"_s,
                                                u"TName"_s, 200, 272})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
