// The files the store reads by itself, beside its engine — the alias configuration and the
// server's service file — are refused when they name the data file a connection holds, as a link
// or by its own name: reading it would close a descriptor of it and drop the program's locks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <functional>

#include "kit/store/Aliases.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/HeldFiles.h"
#include "kit/store/postgres/PgAddress.h"
#include "support/HeldLocks.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct Reader {
    const char* name;
    // Points the reader's file at the given path, and gives back how to undo that.
    std::function<std::function<void()>(const TempStore&, const QString&)> pointAt;
    std::function<void()> read;
};

const Reader kReaders[] = {
    {"AliasConfiguration",
     [](const TempStore& store, const QString& path) -> std::function<void()> {
         const QString config = store.configPath();
         const QString kept = config + u".kept"_s;
         QFile::rename(config, kept);
         QFile::link(path, config);
         return [config, kept] {
             QFile::remove(config);
             QFile::rename(kept, config);
         };
     },
     [] { kit::aliases::all(); }},
    {"ServiceFile",
     [](const TempStore&, const QString& path) -> std::function<void()> {
         const QByteArray before = qgetenv("PGSERVICEFILE");
         const bool was = qEnvironmentVariableIsSet("PGSERVICEFILE");
         qputenv("PGSERVICEFILE", path.toUtf8());
         return [before, was] { was ? qputenv("PGSERVICEFILE", before) : qunsetenv("PGSERVICEFILE"); };
     },
     [] { kit::postgres::carriesPassword(u"service=office"_s); }},
};

class HeldFileReaders : public ::testing::TestWithParam<Reader> {};

TEST_P(HeldFileReaders, RefuseTheHeldDataFileAndKeepItsLocks) {
    if (kStoresOnServer) GTEST_SKIP() << "a data file's case";
    const Reader& reader = GetParam();
    TempStore store;
    const auto db = kit::Database::open(store.location(), kit::OpenMode::Existing);
    const QStringList locks = locksHeld(::getpid(), store.dataFile());
    ASSERT_FALSE(locks.isEmpty()) << "the connection holds no lock on its data file";
    const QString link = store.dir() + u"/../link"_s;
    ASSERT_TRUE(QFile::link(store.dataFile(), link));
    for (const QString& path : {store.dataFile(), link}) {
        SCOPED_TRACE(path.toStdString());
        const auto undo = reader.pointAt(store, path);
        try {
            reader.read();
            ADD_FAILURE() << "the data file was read";
        } catch (const kit::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(kit::heldfiles::kWhyRefused)) << e.text().toStdString();
        }
        undo();
        EXPECT_EQ(locksHeld(::getpid(), store.dataFile()), locks);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HeldFileReaders, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
