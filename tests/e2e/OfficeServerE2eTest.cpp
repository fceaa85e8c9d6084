// The real program on the office server, two copies at two PCs (two X servers) over one database:
// a supplier saved through one copy's suppliers window shows in the other copy's suppliers grid
// as soon as that clerk touches it.
//
// The grid is read as the clerk would copy it: Ctrl+C in an item view puts the current cell's
// text on the clipboard, which any X client reads. That is the very text the grid shows, without
// reading pixels (fonts and anti-aliasing would need OCR) and without an accessibility bus.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "TarveloOnX.h"
#include "XInput.h"
#include "XSession.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The suppliers window from the main menu: "Поставщик" › "Таблица".
unsigned long openSuppliers(TarveloOnX& tarvelo, e2e::Input& input) {
    const auto window = tarvelo.openFromMenu(input, {XK_Down, XK_Return}, "Поставщик");
    if (!window) throw std::runtime_error("the suppliers window did not open: " + tarvelo.whatWasSeen());
    return *window;
}

// The surnames down the grid, from the first record, as many as the table holds: a click on the
// surname in the grid's second row (which touches the grid and, on a record that is not the current
// one, opens no editor), then Ctrl+C on each row's surname.
QStringList surnamesInTheGrid(TarveloOnX& tarvelo, e2e::Input& input, unsigned long window, int rows) {
    const auto [left, top] = input.origin(window);
    input.click(left + 150, top + 42);
    input.keyWith(XK_Control_L, XK_Home);
    QStringList shown;
    for (int row = 0; row < rows; ++row) {
        if (row > 0) input.key(XK_Down);
        e2e::clearClipboard(tarvelo.display());
        input.keyWith(XK_Control_L, XK_c);
        const auto text = e2e::clipboardText(tarvelo.display(), 5s);
        shown.append(text ? QString::fromStdString(*text) : u"(nothing copied)"_s);
    }
    return shown;
}

QStringList storedSurnames(TempStore& office) {
    QStringList surnames;
    for (const QVariantList& row : office.rows(u"SELECT PName1 FROM postavshik ORDER BY PID"_s, 1))
        surnames.append(row.first().toString());
    return surnames;
}

TEST(EndToEndOnServer, ASupplierSavedInOneCopyShowsInTheOtherCopysGrid) {
    auto office = std::make_shared<TempStore>(TempStore::Content::Demo, /*onServer=*/true);
    TarveloOnX first(office), second(office);
    e2e::Input firstInput(first.display()), secondInput(second.display());

    // The second clerk has the suppliers grid open and has read every row of it.
    const unsigned long secondsWindow = openSuppliers(second, secondInput);
    const QStringList before = storedSurnames(*office);
    ASSERT_EQ(surnamesInTheGrid(second, secondInput, secondsWindow, before.size()), before) << second.whatWasSeen();

    // The first clerk adds supplier 2,5, which sorts between the second and the third.
    const unsigned long firstsWindow = openSuppliers(first, firstInput);
    const auto [left, top] = firstInput.origin(firstsWindow);
    firstInput.click(left + 68, top + 206);   // "Добавить запись"
    firstInput.click(left + 150, top + 242);  // the supplier's number
    const char* const fields[] = {"2,5",       "Orlov",      "Oleg",        "Olegovich",
                                  "Lesnaya 1", "4951112233", "40702810999", "orlov@a.ru"};
    for (const char* value : fields) {
        firstInput.type(value);
        firstInput.key(XK_Tab);
    }
    firstInput.click(left + 402, top + 206);  // "Записать"
    const QString saved = u"PID = 2.5 AND PName1 = 'Orlov' AND PEMail = 'orlov@a.ru'"_s;
    for (int i = 0; i < 100 && office->count(u"postavshik"_s, saved) == 0; ++i) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(office->count(u"postavshik"_s, saved), 1) << first.whatWasSeen();

    const QStringList after = storedSurnames(*office);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.indexOf(u"Orlov"_s), 2);
    EXPECT_EQ(surnamesInTheGrid(second, secondInput, secondsWindow, after.size()), after) << second.whatWasSeen();

    // The suppliers window is modal: it closes first, then the main window ends each copy.
    for (auto [copy, window] : {std::pair{&first, firstsWindow}, std::pair{&second, secondsWindow}}) {
        e2e::closeWindow(copy->display(), window);
        e2e::waitGone(copy->display(), "Поставщик", 10s);
        EXPECT_EQ(copy->closeMainWindow(), std::optional<int>(0)) << copy->whatWasSeen();
    }
}

}  // namespace
