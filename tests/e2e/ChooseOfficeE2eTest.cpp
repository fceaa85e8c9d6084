// The first start, through the real program: without an office it says so and ends with status 1
// as before; with --choose-office the clerk picks an office in "Выбрать офис" by the keyboard (an
// existing data folder, a new empty or demo office, a server's address), the alias is written with
// every other byte of the configuration kept, and the program starts on that office.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <thread>

#include "XInput.h"
#include "XSession.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/Statement.h"
#include "support/CaseName.h"
#include "support/HeldLocks.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A configuration the clerk's system already had: a comment, another section, CR LF line ends.
const QByteArray kOtherLines =
    "; \xd0\xbd\xd0\xb0\xd1\x81\xd1\x82\xd1\x80\xd0\xbe\xd0\xb9\xd0\xba\xd0\xb0\r\n[Other]\r\nkey=1\r\n";

class FirstStart {
public:
    FirstStart(const std::vector<std::string>& args) {
        QFile config(configPath());
        config.open(QIODevice::WriteOnly);
        config.write(kOtherLines);
        config.close();
        program_ = std::make_unique<e2e::Process>(
            TARVELO_BIN, args,
            std::map<std::string, std::string>{{"DISPLAY", x_.display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"XDG_RUNTIME_DIR", runtime_.path().toStdString()},
                                               {"TARVELO_ENGINE_CONFIG", configPath().toStdString()}},
            QDir::tempPath().toStdString());
    }

    QString configPath() const { return folder_.filePath(u"engine.ini"_s); }
    QString folder(const QString& name) const { return folder_.filePath(name); }
    std::string display() const { return x_.display(); }
    e2e::Process& program() { return *program_; }
    std::string whatWasSeen() {
        return "windows seen: " + ::testing::PrintToString(e2e::windowTitles(x_.display())) + "\n" +
               program_->stderrText();
    }

private:
    QTemporaryDir folder_, runtime_;
    e2e::Xvfb x_;
    std::unique_ptr<e2e::Process> program_;
};

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EndToEndFirstStart, WithoutAnOfficeAMessageSaysSoAndTheStatusIsOne) {
    FirstStart start({});
    const auto box = e2e::findWindow(start.display(), "Tarvelo", 20s);
    ASSERT_TRUE(box) << start.whatWasSeen();
    EXPECT_FALSE(e2e::findWindow(start.display(), "Главное меню", 0ms));
    e2e::closeWindow(start.display(), *box);
    EXPECT_EQ(start.program().waitExit(20s), std::optional<int>(1)) << start.whatWasSeen();
    EXPECT_EQ(contents(start.configPath()), kOtherLines);
}

// A choice that leads to no office is refused with a message; the dialog stays for another, and
// cancelling it ends the program with the configuration as it was.
TEST(EndToEndFirstStart, AChoiceThatLeadsToNoOfficeIsRefusedAndChangesNothing) {
    FirstStart start({"--choose-office"});
    const QString empty = start.folder(u"empty"_s);
    QDir().mkpath(empty);
    const auto dialog = e2e::findWindow(start.display(), "Выбрать офис", 20s);
    ASSERT_TRUE(dialog) << start.whatWasSeen();
    std::this_thread::sleep_for(300ms);
    e2e::Input input(start.display());
    input.key(XK_Tab);
    input.type(empty.toStdString());
    input.key(XK_Return);
    const auto box = e2e::findWindow(start.display(), "Tarvelo", 20s);
    ASSERT_TRUE(box) << start.whatWasSeen();
    input.key(XK_Return);
    ASSERT_TRUE(e2e::waitGone(start.display(), "Tarvelo", 10s));
    EXPECT_TRUE(e2e::findWindow(start.display(), "Выбрать офис", 0ms)) << start.whatWasSeen();
    input.key(XK_Escape);
    EXPECT_EQ(start.program().waitExit(20s), std::optional<int>(0)) << start.whatWasSeen();
    EXPECT_EQ(contents(start.configPath()), kOtherLines);
    EXPECT_EQ(QDir(empty).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

struct Choice {
    const char* name;
    int downs;  // from the first choice
    std::function<QString(FirstStart&)> place;
    int suppliers;  // in the office the program starts on
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class ChoosingAnOffice : public ::testing::TestWithParam<Choice> {};

TEST_P(ChoosingAnOffice, PointsTheAliasAtItAndStartsOnIt) {
    const Choice& c = GetParam();
    data::useStore();
    FirstStart start({"--choose-office"});
    const QString place = c.place(start);
    const auto dialog = e2e::findWindow(start.display(), "Выбрать офис", 20s);
    ASSERT_TRUE(dialog) << start.whatWasSeen();
    std::this_thread::sleep_for(300ms);
    e2e::Input input(start.display());
    for (int i = 0; i < c.downs; ++i) input.key(XK_Down);
    input.key(XK_Tab);
    input.type(place.toStdString());
    input.key(XK_Return);

    const auto main = e2e::findWindow(start.display(), "Главное меню", 30s);
    ASSERT_TRUE(main) << start.whatWasSeen();
    const QByteArray config = contents(start.configPath());
    EXPECT_TRUE(config.startsWith(kOtherLines)) << config.toStdString();
    const QString location = data::isServerAddress(place) ? place : QDir(place).absolutePath();
    EXPECT_EQ(config.mid(kOtherLines.size()), "\r\n[Aliases]\r\nTARVELO=" + location.toUtf8() + "\r\n");
    // As at the end of every test of the program on a data file: it still holds its locks on it.
    if (!data::isServerAddress(place)) {
        const QString missing = missingEngineLocks(start.program().pid(), QDir(location).filePath(data::kDatabaseFile));
        EXPECT_TRUE(missing.isEmpty()) << "the program lost its locks on the data file:\n" << missing.toStdString();
    }
    e2e::closeWindow(start.display(), *main);
    EXPECT_EQ(start.program().waitExit(20s), std::optional<int>(0)) << start.whatWasSeen();

    qputenv("TARVELO_ENGINE_CONFIG", start.configPath().toUtf8());
    data::useStore();
    EXPECT_EQ(kit::aliases::location(data::kAlias), location);
    auto office = kit::Database::open(location, kit::OpenMode::Existing);
    auto count = office->prepare(u"SELECT count(*) FROM postavshik"_s, kit::Rows::Few);
    ASSERT_TRUE(count->step());
    EXPECT_EQ(count->value(0).toInt(), c.suppliers);
}

const Choice kChoices[] = {
    {"an existing data folder", 0,
     [](FirstStart& s) {
         const QString dir = s.folder(u"office"_s);
         QDir().mkpath(dir);
         data::createDatabase(dir, true);
         return dir;
     },
     10},
    {"a new empty office", 1, [](FirstStart& s) { return s.folder(u"new/office"_s); }, 0},
    {"the demo office", 2, [](FirstStart& s) { return s.folder(u"demo"_s); }, 10},
    {"an office on the server", 3,
     [](FirstStart&) {
         const QString uri = PgServer::instance().createDatabase();
         data::createDatabase(uri, true);
         return uri;
     },
     10},
};

INSTANTIATE_TEST_SUITE_P(Choices, ChoosingAnOffice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return caseNameOf(info.param.name); });

}  // namespace
