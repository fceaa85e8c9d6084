// Start-up with a store that cannot be reached: one message with the engine's text, status 1,
// and no window shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <functional>

#include "app/Utmain.h"
#include "app/WindowSet.h"
#include "kit/store/Aliases.h"
#include "support/MessageRecorder.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct StartupFailure {
    const char* name;
    std::function<void(TempStore&)> breakIt;
    QString text;
};

void PrintTo(const StartupFailure& c, std::ostream* os) { *os << c.name; }

class Startup : public ::testing::TestWithParam<StartupFailure> {};

TEST_P(Startup, EndsWithOneMessageAndStatusOneBeforeAnyWindowShows) {
    TempStore store;
    GetParam().breakIt(store);
    MessageRecorder messages;

    const int status = app::run(static_cast<QApplication&>(*QCoreApplication::instance()));

    EXPECT_EQ(status, 1);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].kind, kit::ui::MessageKind::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(GetParam().text)) << messages.messages[0].text.toStdString();
    EXPECT_EQ(Fmmain, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
}

const StartupFailure kFailures[] = {
    {"AliasUndefined", [](TempStore& s) { qputenv("TARVELO_ENGINE_CONFIG", (s.dir() + u"/../other.ini"_s).toUtf8()); },
     u"Псевдоним TARVELO не определён"_s},
    {"DirectoryMissing", [](TempStore& s) { kit::aliases::define(u"TARVELO"_s, s.dir() + u"/gone"_s); },
     u"/gone псевдонима TARVELO не существует"_s},
    {"DatabaseFileMissing",
     [](TempStore& s) {
         QDir().mkpath(s.dir() + u"/empty"_s);
         kit::aliases::define(u"tarvelo"_s, s.dir() + u"/empty"_s);
     },
     u"нет файла базы данных tarvelo.sqlite"_s},
    {"TableOfTheFirstQueryMissing", [](TempStore& s) { s.exec(u"DROP TABLE Tovar"_s); }, u"нет таблицы tovar"_s},
    {"TableOfALaterWindowMissing",
     [](TempStore& s) {
         s.exec(u"DROP TRIGGER pokupatel_Nakladnaya_NpokID_delete"_s);
         s.exec(u"DROP TRIGGER pokupatel_Nakladnaya_NpokID_key"_s);
         s.exec(u"DROP TABLE pokupatel"_s);
     },
     u"Таблица pokupatel.DB не найдена"_s},
};

INSTANTIATE_TEST_SUITE_P(Failures, Startup, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
