// tarvelo-db and the engine configuration: an alias changes its one line and every other byte of
// the file stays as it was; what cannot be read, or would not read back as written, is refused
// and the file left alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include "ToolRun.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// The expected bytes are built with the same encoding as the file, one byte per Cyrillic letter
// here, so the offsets found in them are byte offsets.
QByteArray cp1251(const QString& text) { return QStringEncoder("windows-1251").encode(text); }

// Without the Text flag nothing is translated, so the CR LF ends arrive as given. The function
// returns void because ASSERT_TRUE needs it; a failure ends this helper but not its caller.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Another program's configuration: Cyrillic Windows text with CR LF line ends.
const QByteArray kForeign = cp1251(
    u"; Настройка рабочего места\r\n[Пути]\r\nДОКУМЕНТЫ=C:\\Документы\r\n\r\n[Aliases]\r\nСТАРЫЙ=/srv/old\r\n\r\n"
    u"[Печать]\r\nПринтер=Главный\r\n"_s);

struct ConfigCase {
    const char* name;
    QByteArray config;                            // empty: no file yet
    // A function and not a list, because the folder's path is known only once the test has made
    // its store; the same goes for the expected bytes.
    std::function<QStringList(TempStore&)> args;  // the command line
    int status;
    QString says;                                 // a part of what the tool says on stdout or stderr
    std::function<QByteArray(TempStore&)> after;  // the file's bytes afterwards; empty: as before
};

// googletest finds this by the argument's type, so it has to stay in the namespace of ConfigCase.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class EngineConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(EngineConfig, ChangesOnlyItsOwnLine) {
    const ConfigCase& c = GetParam();
    TempStore store(TempStore::Content::Empty);
    // For a case without a file, the comparison at the end is with what contents() gives for the
    // absent path.
    if (c.config.isEmpty())
        QFile::remove(store.configPath());
    else
        write(store.configPath(), c.config);
    const QByteArray before = contents(store.configPath());

    const ToolRun run = tarveloDb(c.args(store), store.dir());
    EXPECT_EQ(run.status, c.status) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE((run.out + run.err).contains(c.says)) << run.out.toStdString() << run.err.toStdString();
    // The bytes are compared after refusals as well: a case that gives no expected bytes demands
    // the ones read before the run.
    EXPECT_EQ(contents(store.configPath()), c.after ? c.after(store) : before);
}

// Has to stand below kForeign, which it copies: objects of one source file are initialized from
// top to bottom. The binary samples state their length of 10, as a plain C string would end at the
// first zero byte, after 7.
const ConfigCase kConfigCases[] = {
    {"NewAliasInAForeignFile", kForeign,
     [](TempStore& s) {
         return QStringList{u"alias"_s, u"TARVELO"_s, s.dir()};
     },
     0, u"TARVELO="_s,
     [](TempStore& s) {
         QByteArray expected = kForeign;
         const QByteArray old = cp1251(u"СТАРЫЙ=/srv/old\r\n"_s);
         // The new line goes right behind the section's last alias, before the blank line, and
         // takes the file's CR LF. For an ASCII path UTF-8 and windows-1251 give the same bytes.
         expected.insert(expected.indexOf(old) + old.size(), "TARVELO=" + s.dir().toUtf8() + "\r\n");
         return expected;
     }},
    {"RedefinedAliasInAForeignFile", kForeign,
     [](TempStore& s) {
         return QStringList{u"alias"_s, u"старый"_s, s.dir()};
     },
     0, u"старый="_s,
     [](TempStore& s) {
         QByteArray expected = kForeign;
         // The name matches without regard to case, and the line takes the new spelling. Its CR LF
         // is not part of the replaced text, so it stays.
         expected.replace(cp1251(u"СТАРЫЙ=/srv/old"_s), cp1251(u"старый="_s + s.dir()));
         return expected;
     }},
    {"UnreadableFile",
     QByteArray("\x7f"
                "ELF\2\1\1\0\0\0",
                10),
     [](TempStore& s) {
         return QStringList{u"alias"_s, u"TARVELO"_s, s.dir()};
     },
     1,
     u"не удалось прочитать"_s,
     {}},
    {"NotAnIniFile",
     "<html><body>not a configuration</body></html>\n",
     [](TempStore& s) {
         return QStringList{u"alias"_s, u"TARVELO"_s, s.dir()};
     },
     1,
     u"строка 1"_s,
     {}},
    {"DirectoryWithALineBreak",
     kForeign,
     [](TempStore& s) {
         // Written as it is, this path would end its line early and open a section named Evil. The
         // folder is really made, so the refusal cannot be put down to a missing one.
         const QString evil = s.dir() + u"/x\n[Evil]"_s;
         QDir().mkpath(evil);
         return QStringList{u"alias"_s, u"TARVELO"_s, evil};
     },
     1,
     u"управляющий символ"_s,
     {}},
    {"DirectoryWithATrailingSpace",
     kForeign,
     [](TempStore& s) {
         // This folder exists too, which leaves the trailing space as the reason to refuse.
         QDir().mkpath(s.dir() + u"/data "_s);
         return QStringList{u"alias"_s, u"TARVELO"_s, s.dir() + u"/data "_s};
     },
     1,
     u"пробелом"_s,
     {}},
    {"OptionLikeName",
     kForeign,
     [](TempStore& s) {
         // An option's spelling where the name belongs counts as a wrong command line, status 2,
         // while refused paths and files give 1.
         return QStringList{u"alias"_s, u"--demo"_s, s.dir()};
     },
     2,
     u"недопустимое имя"_s,
     {}},
    {"DirectoryWithoutADatabase", kForeign,
     [](TempStore& s) {
         // A folder without a database is only remarked on: the alias is still written and the
         // status is 0.
         QDir().mkpath(s.dir() + u"/empty"_s);
         return QStringList{u"alias"_s, u"ПУСТОЙ"_s, s.dir() + u"/empty"_s};
     },
     0, u"нет файла базы данных"_s,
     [](TempStore& s) {
         QByteArray expected = kForeign;
         const QByteArray old = cp1251(u"СТАРЫЙ=/srv/old\r\n"_s);
         expected.insert(expected.indexOf(old) + old.size(), cp1251(u"ПУСТОЙ="_s + s.dir() + u"/empty\r\n"_s));
         return expected;
     }},
    {"ListWithoutAFile", {}, [](TempStore&) { return QStringList{u"aliases"_s}; }, 0, u"ещё нет"_s, {}},
    {"ListOfAnUnreadableFile",
     QByteArray("\x7f"
                "ELF\2\1\1\0\0\0",
                10),
     [](TempStore&) { return QStringList{u"aliases"_s}; },
     1,
     u"не удалось прочитать"_s,
     {}},
    {"ListOfAForeignFile", kForeign, [](TempStore&) { return QStringList{u"aliases"_s}; }, 0, u"СТАРЫЙ=/srv/old"_s, {}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, EngineConfig, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A configuration that is no file (a pipe would wait for a writer for ever, a folder has no text)
// is refused at once by every command that reads it, and left as it is.
TEST(EngineConfigNotAFile, IsRefusedAtOnce) {
    TempStore store(TempStore::Content::Empty);
    const std::pair<const char*, std::function<void(const QString&)>> kinds[] = {
        {"pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        // Frees the path for the next kind, as mkfifo fails on an existing one. This also takes
        // away the pipe of the first pass, which the rmdir below cannot.
        QFile::remove(store.configPath());
        make(store.configPath());
        // The export is given a name in place of a folder, so it needs the configuration to find
        // the data.
        for (const QStringList& args : {QStringList{u"aliases"_s}, QStringList{u"alias"_s, u"X"_s, store.dir()},
                                        QStringList{u"export"_s, u"TARVELO"_s, u"Tovar"_s}}) {
            const ToolRun run = tarveloDb(args, store.dir());
            EXPECT_EQ(run.status, 1) << args.join(u' ').toStdString() << ": " << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(u"это не обычный файл"_s)) << run.err.toStdString();
        }
        // Would fail if a command had put a regular file in place of the pipe or folder.
        EXPECT_FALSE(QFileInfo(store.configPath()).isFile());
        QDir().rmdir(store.configPath());
    }
}

TEST(TarveloDb, CreateRefusesAnEmptyDirectoryName) {
    TempStore store(TempStore::Content::None);
    // Qt takes an empty path for the current directory, so an empty argument let through could
    // make a database wherever the tool was started.
    const ToolRun run = tarveloDb({u"create"_s, u""_s}, store.dir());
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(QFile::exists(store.dir() + u"/tarvelo.sqlite"_s));
}

}  // namespace
