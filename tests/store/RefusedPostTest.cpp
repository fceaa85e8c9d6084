// A post the store refuses writes nothing and keeps every edit pending; once the cause is
// gone, posting again writes all of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <vector>

#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// The program's own connection, which the refused post goes through.
kit::Database& connection() { return kit::Database::byName(u"TARVELO"_s); }

void pragma(const QString& statement) { connection().run(statement); }

// Fills the suppliers table until the database may grow no more, so the next row needs a page
// that it cannot have.
void fillTheDisk() {
    auto pages = connection().prepare(u"PRAGMA page_count"_s);
    ASSERT_TRUE(pages->step());
    pragma(u"PRAGMA max_page_count = %1"_s.arg(pages->value(0).toInt() + 3));
    auto insert =
        connection().prepare(u"INSERT INTO postavshik (PID, PAdress) VALUES (?, 'ул. Заполненная, д. 1, кв. 100')"_s);
    for (int pid = 1000;; ++pid) {
        try {
            insert->reset();
            insert->bind(0, pid);
            insert->step();
        } catch (const kit::DatabaseError&) {
            break;
        }
    }
}

struct Refusal {
    const char* name;
    std::function<void()> cause;
    std::function<void(kit::TableCursor&)> removeCause;
    QString text;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusedPost : public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override { store.exec(u"INSERT INTO postavshik (PID, PName1) VALUES (1, 'Иванов')"_s); }
    TempStore store{TempStore::Content::Empty};
};

TEST_P(RefusedPost, WritesNothingKeepsTheEditsAndARetryWritesThemAll) {
    const Refusal& r = GetParam();
    kit::TableCursor post(nullptr, u"postavshik.DB"_s, data::kAlias);
    post.open();
    r.cause();
    const int before = store.count(u"postavshik"_s);

    post.append();
    post.fieldByName(u"PID"_s).setValue(std::string(r.name) == "DuplicateKey" ? 1 : 99999);
    post.fieldByName(u"PName1"_s).setValue(u"Голенищев-Кутузов"_s);
    post.fieldByName(u"PAdress"_s).setValue(u"ул. Профсоюзная, д. 45"_s);
    post.fieldByName(u"PTel"_s).setValue(4957231845.0);
    try {
        post.post();
        FAIL() << "the post was not refused";
    } catch (const kit::DatabaseError& e) {
        EXPECT_TRUE(e.text().contains(r.text)) << e.text().toStdString();
    }
    EXPECT_EQ(store.count(u"postavshik"_s), before);
    EXPECT_EQ(post.state(), kit::DataSetState::Insert);
    EXPECT_EQ(post.fieldByName(u"PName1"_s).asString(), u"Голенищев-Кутузов"_s);
    EXPECT_EQ(post.fieldByName(u"PTel"_s).asFloat(), 4957231845.0);

    r.removeCause(post);
    post.post();
    EXPECT_EQ(post.state(), kit::DataSetState::Browse);
    EXPECT_EQ(store.count(u"postavshik"_s,
                          u"PName1 = 'Голенищев-Кутузов' AND PAdress = 'ул. Профсоюзная, д. 45' "
                          u"AND PTel = 4957231845"_s),
              1);
}

// The causes each engine can be given; a server's disk is not filled by a test.
std::vector<Refusal> refusals() {
    std::vector<Refusal> all = {
        {"DuplicateKey", [] {}, [](kit::TableCursor& c) { c.fieldByName(u"PID"_s).setValue(99999); },
         u"Таблица postavshik: запись с таким ключом (PID) уже есть"_s},
        {"ReadOnlyStore",
         [] { pragma(kStoresOnServer ? u"SET default_transaction_read_only = on"_s : u"PRAGMA query_only = 1"_s); },
         [](kit::TableCursor&) {
             pragma(kStoresOnServer ? u"SET default_transaction_read_only = off"_s : u"PRAGMA query_only = 0"_s);
         },
         u"Таблица postavshik: база данных открыта только для чтения"_s},
    };
    if (kStoresOnServer) return all;
    all.push_back({"FullDisk", [] { fillTheDisk(); },
                   [](kit::TableCursor&) { pragma(u"PRAGMA max_page_count = 1073741823"_s); },
                   u"Таблица postavshik: нет места на диске, изменение не записано"_s});
    // The data file or its folder moved away under the program, or another file put in its place,
    // and back.
    const auto folder = [] { return kit::aliases::location(data::kAlias).value(); };
    const auto file = [folder] { return QDir(folder()).filePath(data::kDatabaseFile); };
    const auto away = [file] { return file() + u".away"_s; };
    const QString gone =
        u"удалён или заменён другим файлом, после того как программа его открыла; изменение не "
        u"записано"_s;
    all.push_back({"DataFileRemoved", [=] { ASSERT_TRUE(QFile::rename(file(), away())); },
                   [=](kit::TableCursor&) { ASSERT_TRUE(QFile::rename(away(), file())); }, gone});
    all.push_back({"DataFolderRemoved", [=] { ASSERT_TRUE(QDir().rename(folder(), folder() + u".away"_s)); },
                   [=](kit::TableCursor&) { ASSERT_TRUE(QDir().rename(folder() + u".away"_s, folder())); }, gone});
    all.push_back({"DataFileReplaced",
                   [=] {
                       // Copied by a process of its own: a descriptor of this one closed on the file
                       // would drop the locks of the program's connection.
                       ASSERT_TRUE(QFile::rename(file(), away()));
                       ASSERT_EQ(QProcess::execute(u"cp"_s, {away(), file()}), 0);
                   },
                   [=](kit::TableCursor&) {
                       ASSERT_TRUE(QFile::remove(file()));
                       ASSERT_TRUE(QFile::rename(away(), file()));
                   },
                   gone});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Causes, RefusedPost, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
