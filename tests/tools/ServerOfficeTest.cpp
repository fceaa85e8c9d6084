// The admin tool with an office server: no alias keeps a password, an office copied onto the
// server and back is the same row for row, tables already there are never touched, and a database
// of an older version is brought up so that the program opens it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "ToolRun.h"
#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Connection.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgSchema.h"
#include "support/PgContents.h"
#include "support/PgServer.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

PgServer& server() { return PgServer::instance(); }

// A value as a text that tells apart whatever the store tells apart: a blank from an empty text,
// and a number to its last bit, whether an engine hands it over as an integer or a double.
QString exactly(const QVariant& v) {
    if (v.isNull()) return u"NULL"_s;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int:
            return u"n:"_s + QString::number(v.toDouble(), 'g', 17);
        default:
            return u"t:"_s + v.toString();
    }
}

// Every row of the five tables, each table's rows sorted.
QStringList officeRows(const QString& location) {
    const auto connection = kit::engine().connect(location, {}, kit::OpenMode::Reading);
    connection->startReading();
    QStringList all;
    for (const kit::schema::Table& t : kit::engine().tables) {
        QStringList names;
        for (const kit::schema::Column& c : t.columns)
            names.append(kit::sql::quoted(kit::postgres::isServerAddress(location) ? c.name.toLower() : c.name));
        const QString table = kit::postgres::isServerAddress(location) ? t.name.toLower() : t.name;
        auto rows = connection->prepare(u"SELECT %1 FROM %2"_s.arg(names.join(u", "_s), kit::sql::quoted(table)),
                                        kit::Rows::Many);
        QStringList texts;
        while (rows->step()) {
            QStringList values;
            for (int c = 0; c < t.columns.size(); ++c) values.append(exactly(rows->value(c)));
            texts.append(t.name + u": "_s + values.join(u" | "_s));
        }
        texts.sort();
        all += texts;
    }
    return all;
}

// A service file whose entry "office" reaches a database of the test server with a password, set
// for the tools a test runs.
class ServiceFile {
public:
    explicit ServiceFile(const QString& socketUri) {
        const QUrlQuery query(QUrl(socketUri).query());
        QFile file(dir_.filePath(u"pg_service.conf"_s));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(u"[office]\nhost=%1\nport=%2\nuser=%3\npassword=s3cret\n"_s
                       .arg(query.queryItemValue(u"host"_s, QUrl::FullyDecoded), query.queryItemValue(u"port"_s),
                            query.queryItemValue(u"user"_s))
                       .toUtf8());
        qputenv("PGSERVICEFILE", file.fileName().toUtf8());
    }
    ~ServiceFile() { qunsetenv("PGSERVICEFILE"); }

private:
    QTemporaryDir dir_;
};

// An alias whose address carries a password, however it is spelled, is refused, says where passwords
// go, never shows the password, and leaves the configuration byte for byte; so is an address the
// server's client library could not read.
TEST(ServerOffice, AnAliasWhoseAddressCarriesAPasswordIsRefused) {
    TempStore store(TempStore::Content::None, true);
    const ServiceFile services(store.location());
    const QByteArray before = contents(store.configPath());
    ASSERT_FALSE(before.isEmpty());
    const QString carriesOne = u"~/.pgpass"_s, unreadable = u"не читается так, как его читает клиентская"_s;
    const std::pair<QString, QString> cases[] = {
        {u"postgresql://clerk:s3cret@server/office"_s, carriesOne},
        {u"postgres://clerk:s3cret@server:5433/office"_s, carriesOne},
        {u"postgresql://clerk:s%33cret@server/office"_s, carriesOne},
        {u"postgresql:///office?host=/run/postgresql&password=s3cret"_s, carriesOne},
        {u"postgresql://server/office?user=clerk&password=s3cret&sslmode=require"_s, carriesOne},
        {u"postgresql://server/office?pass%77ord=s3cret"_s, carriesOne},
        {u"postgresql://server/office?%70assword=s3cret"_s, carriesOne},
        {u"postgresql://server/office?password=s%33cret"_s, carriesOne},
        {u"postgresql://server/office?password=s3cret&password="_s, carriesOne},
        {u"postgresql://clerk:s3cret@"_s, carriesOne},
        {u"POSTGRESQL://clerk:s3cret@server/office"_s, carriesOne},
        {u"postgresql://server/office?sslpassword=s3cret"_s, carriesOne},
        {u"host=server dbname=office password=s3cret"_s, carriesOne},
        {u"postgresql:///office?service=office"_s, carriesOne},
        {u"postgresql://clerk:s3cret@server/office?no_such_parameter=1"_s, carriesOne},
        {u"postgresql://server/office?password=s3cret=x"_s, unreadable},
    };
    for (const auto& [address, said] : cases) {
        SCOPED_TRACE(address.toStdString());
        const ToolRun run = tarveloDb({u"alias"_s, u"TARVELO"_s, address});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(u"s3cret"_s)) << (run.out + run.err).toStdString();
        EXPECT_FALSE((run.out + run.err).contains(u"s%33cret"_s)) << (run.out + run.err).toStdString();
        EXPECT_EQ(contents(store.configPath()), before);
    }
    // Without a password the same address is taken.
    EXPECT_EQ(tarveloDb({u"alias"_s, u"OFFICE"_s, u"postgresql://clerk@server/office"_s}).status, 0);
    EXPECT_EQ(kit::aliases::location(u"OFFICE"_s), u"postgresql://clerk@server/office"_s);
}

// However a password is spelled, in the address, in the service file it names or in PGPASSWORD, no
// command shows it, whether it does its work or refuses; nor does the list of aliases, where one was
// written into the configuration by hand.
TEST(ServerOffice, NoCommandShowsAPasswordHoweverItIsSpelled) {
    TempStore office;  // the demo set in a data directory, to be copied
    office.closeConnection();
    QTemporaryDir backups;
    qputenv("PGPASSWORD", "s3cret");
    const auto spellings = [](const QString& socketUri) {
        const QString database = PgServer::databaseOf(socketUri), query = QUrl(socketUri).query();
        const QUrlQuery items(query);
        return QStringList{
            socketUri + u"&password=s3cret"_s,
            socketUri + u"&pass%77ord=s3cret"_s,
            socketUri + u"&%70assword=s%33cret"_s,
            socketUri + u"&password=s3cret&password="_s,
            socketUri + u"&sslpassword=s3cret"_s,
            u"postgresql://owner:s3cret@/%1?%2"_s.arg(database, query),
            u"host=%1 port=%2 user=owner dbname=%3 password=s3cret"_s.arg(
                items.queryItemValue(u"host"_s, QUrl::FullyDecoded), items.queryItemValue(u"port"_s), database),
            u"postgresql:///%1?service=office"_s.arg(database),
        };
    };
    const ServiceFile services(server().uri(u"postgres"_s, PgServer::kOwner));
    const qsizetype count = spellings(server().uri(u"postgres"_s)).size();
    int n = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString address = spellings(server().createDatabase()).at(i);  // a database of its own
        SCOPED_TRACE(address.toStdString());
        const QString back = backups.filePath(QString::number(++n));
        const std::pair<QStringList, int> runs[] = {
            {{u"copy"_s, office.dir(), address}, 0},
            {{u"create"_s, address, u"--demo"_s}, 1},  // the tables are there
            {{u"check"_s, address}, 0},
            {{u"upgrade"_s, address}, 0},
            {{u"export"_s, address, u"postavshik"_s}, 0},
            {{u"grant"_s, address, PgServer::kClerk}, 0},
            {{u"revoke"_s, address, PgServer::kClerk}, 0},
            {{u"copy"_s, address, back}, 0},
        };
        for (const auto& [args, status] : runs) {
            const ToolRun run = tarveloDb(args);
            EXPECT_EQ(run.status, status) << args.first().toStdString() << ": " << run.err.toStdString();
            for (const QString& secret : {u"s3cret"_s, u"s%33cret"_s})
                EXPECT_FALSE((run.out + run.err).contains(secret))
                    << args.first().toStdString() << ": " << (run.out + run.err).toStdString();
        }
    }
    // The same where no server answers.
    for (const QString& address : spellings(u"postgresql:///office?host=%1&port=5432&user=owner"_s.arg(office.dir()))) {
        const ToolRun run = tarveloDb({u"create"_s, address});
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE((run.out + run.err).contains(u"s3cret"_s)) << (run.out + run.err).toStdString();
    }
    QFile config(office.configPath());
    ASSERT_TRUE(config.open(QIODevice::Append));
    for (const QString& address : spellings(server().createDatabase()))
        config.write(u"O%1=%2\n"_s.arg(++n).arg(address).toUtf8());
    config.close();
    const ToolRun listed = tarveloDb({u"aliases"_s});
    EXPECT_EQ(listed.status, 0);
    EXPECT_FALSE(listed.out.contains(u"s3cret"_s)) << listed.out.toStdString();
    EXPECT_FALSE(listed.out.contains(u"s%33cret"_s)) << listed.out.toStdString();
    qunsetenv("PGPASSWORD");
}

// Rows that a copy could bend: blanks around and inside texts, an empty text beside a blank one,
// quotes and backslashes, characters beyond the basic plane, numbers at the ends of what a double
// holds, the first and last days, a blank key in each table, and more rows than one batch or block.
const QString kAwkwardRows[] = {
    u"INSERT INTO postavshik (PID, PName1, PName2, PName3, PAdress, PTel, PRekv, PEMail) VALUES "
    u"(NULL, '  Пробел  ', '', NULL, 'ул. \"Д''Артаньяна\" \\ 1', 0.1 + 0.2, 1e-300, '12345678901234567'), "
    u"(11, 'Ёж 📎', ' ', 'x', NULL, 1.7976931348623157e308, -2.2250738585072014e-308, NULL)"_s,
    u"INSERT INTO Tovar (TID, TName, TEdIzm, \"TKol-vo\", TCena, TPID, TSum) VALUES "
    u"(NULL, 'без номера', 'шт.', -1.5, 4.9406564584124654e-324, 11, 0.1), "
    u"(1000.25, 'Дробный номер', '', 1e15 + 0.5, 123456789.01, NULL, NULL)"_s,
    u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
    u"INSERT INTO Tovar (TID, TName, TCena, TPID) SELECT 2000 + i, 'Товар №' || i, i / 7.0, 11 FROM n"_s,
    u"INSERT INTO Sklad (SID, StID, SS, \"SKol-vo\", SCena, SSum) VALUES (NULL, NULL, 0, 0, 0, 0)"_s,
    u"INSERT INTO pokupatel (PokID, PokName1, PokPay) VALUES (NULL, 'Без номера', 'нал'), (77, '', '')"_s,
    u"INSERT INTO Nakladnaya (NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum) VALUES "
    u"(NULL, '0001-01-01', 77, 1000.25, 1, 2, 3), (901, '9999-12-31', NULL, NULL, NULL, NULL, NULL), "
    u"(902, '2024-02-29', 77, NULL, 0.5, 0.3, 0.15)"_s,
};

TEST(ServerOffice, AnOfficeCopiedOntoTheServerAndBackHasTheSameRows) {
    TempStore office;  // the demo set in a data directory
    for (const QString& sql : kAwkwardRows) office.exec(sql);
    office.closeConnection();
    const QStringList rows = officeRows(office.dir());
    ASSERT_GT(rows.size(), 1300);
    const QString onServer = server().createDatabase();
    QTemporaryDir backups;
    const QString back = backups.filePath(u"office"_s);  // made by the copy

    const ToolRun there = tarveloDb({u"copy"_s, office.dir(), onServer});
    ASSERT_EQ(there.status, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.contains(u"Tovar"_s)) << there.out.toStdString();
    const ToolRun andBack = tarveloDb({u"copy"_s, onServer, back});
    ASSERT_EQ(andBack.status, 0) << andBack.err.toStdString();

    const QStringList serverRows = officeRows(onServer);
    EXPECT_EQ(serverRows, rows);
    const QStringList backRows = officeRows(back);
    EXPECT_EQ(backRows, rows);
    for (qsizetype i = 0; i < std::min(rows.size(), backRows.size()); ++i)
        if (rows[i] != backRows[i]) {
            ADD_FAILURE() << "first difference:\n  " << rows[i].toStdString() << "\n  " << backRows[i].toStdString();
            break;
        }
}

// A value another writer left in a data file that the store refuses stops the copy before the
// server sees it, naming its record; a server would have turned binary data into other characters
// and cut a text at its NUL. Nothing is copied.
TEST(ServerOffice, ACopyRefusesAValueTheStoreWouldRefuseNamingItsRecord) {
    const struct {
        const char* name;
        QString change;
        QString said;
    } cases[] = {
        {"binary data in a text field", u"UPDATE postavshik SET PName1 = x'd09fd180' WHERE PID = 2"_s,
         u"Таблица postavshik, запись PID = 2: в поле PName1 не текст в UTF-8"_s},
        {"bytes that are no UTF-8", u"UPDATE pokupatel SET PokName1 = CAST(x'ff41' AS TEXT) WHERE PokID = 3"_s,
         u"Таблица pokupatel, запись PokID = 3: в поле PokName1 не текст в UTF-8"_s},
        {"a text with a NUL inside", u"UPDATE Tovar SET TName = 'Гвоз' || char(0) || 'ди' WHERE TID = 5"_s,
         u"Таблица Tovar, запись TID = 5: в поле TName есть символ NUL"_s},
        {"an infinite number", u"UPDATE postavshik SET PTel = 9e999 WHERE PID = 4"_s,
         u"Таблица postavshik, запись PID = 4: поле PTel должно быть конечным числом"_s},
        {"a day of the year 0", u"UPDATE Nakladnaya SET NDate = '0000-03-01' WHERE NID = 7"_s,
         u"Таблица Nakladnaya, запись NID = 7: в поле NDate дата вне лет 1–9999"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempStore office;  // the demo set in a data directory
        office.exec(c.change);
        office.closeConnection();
        const QString onServer = server().createDatabase();
        const QList<QStringList> before = contentsOf(onServer);
        const ToolRun run = tarveloDb({u"copy"_s, office.dir(), onServer});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_EQ(contentsOf(onServer), before) << "the copy left something on the server";
    }
}

// An export names the fields as the store does, from a server, which keeps them in lower case, as
// from a data file.
TEST(ServerOffice, AnExportsHeaderHasTheStoresFieldNames) {
    TempStore office;  // the demo set in a data directory
    office.closeConnection();
    TempStore onServer(TempStore::Content::Demo, true);
    for (const QString& place : {office.dir(), onServer.location()}) {
        const ToolRun run = tarveloDb({u"export"_s, place, u"Tovar"_s});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(u"TID,TName,TEdIzm,TKol-vo,TCena,TPID,TSum\r\n"_s))
            << run.out.left(80).toStdString();
    }
}

// Where the five tables are already, create and copy stop before touching anything.
TEST(ServerOffice, CreateAndCopyRefuseADatabaseThatHasTheTables) {
    TempStore office;  // the demo set in a data directory
    office.closeConnection();
    TempStore onServer(TempStore::Content::Demo, true);
    const QList<QStringList> before = contentsOf(onServer.location());
    const QStringList cases[] = {
        {u"create"_s, onServer.location()},
        {u"create"_s, onServer.location(), u"--demo"_s},
        {u"copy"_s, office.dir(), onServer.location()},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun run = tarveloDb(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(u"уже есть таблицы: postavshik, Tovar, Sklad, Nakladnaya, pokupatel"_s))
            << run.err.toStdString();
        EXPECT_EQ(contentsOf(onServer.location()), before);
    }
}

// A database in a code page cannot keep every text a clerk types: create and copy refuse it, say
// why, and make nothing in it.
TEST(ServerOffice, CreateAndCopyRefuseADatabaseThatIsNotInUtf8) {
    TempStore office;  // the demo set in a data directory
    office.closeConnection();
    const QString uri = server().uri(u"office_1251"_s, PgServer::kOwner);
    server().exec(server().uri(u"postgres"_s),
                  u"CREATE DATABASE office_1251 OWNER %1 TEMPLATE template0 ENCODING 'WIN1251' LOCALE_PROVIDER libc "
                  u"LC_COLLATE 'C' LC_CTYPE 'C'"_s.arg(PgServer::kOwner));
    const QStringList cases[] = {
        {u"create"_s, uri},
        {u"create"_s, uri, u"--demo"_s},
        {u"copy"_s, office.dir(), uri},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun run = tarveloDb(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(u"в кодировке WIN1251, а программе нужна кодировка UTF8"_s))
            << run.err.toStdString();
        EXPECT_EQ(server().exec(uri, u"SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"_s),
                  QList<QStringList>{{u"0"_s}});
    }
}

// A scheme in capitals names the server as one in lower case does.
TEST(ServerOffice, AnAddressIsReadWhateverTheLetterCaseOfItsScheme) {
    TempStore onServer(TempStore::Content::Demo, true);
    const QString shouted = u"POSTGRESQL"_s + onServer.location().mid(onServer.location().indexOf(u"://"_s));
    const ToolRun run = tarveloDb({u"export"_s, shouted, u"postavshik"_s});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count(u"\r\n"_s), 11);  // the header and the ten suppliers
}

// A database an older version made: no rules, no ledger triggers, no rights for the clerks, and its
// version 0. The program refuses it; its owner's upgrade brings it up, and then it opens and its
// rules bind.
TEST(ServerOffice, UpgradeBringsAnOlderDatabaseUpAndTheProgramThenOpensIt) {
    TempStore store(TempStore::Content::Demo, true);
    const QString owner = server().asRole(store.location(), PgServer::kOwner);
    server().exec(owner,
                  u"SET client_min_messages = warning; DO $$ DECLARE f regprocedure; BEGIN "
                  u"FOR f IN SELECT oid FROM pg_proc WHERE pronamespace = 'public'::regnamespace LOOP "
                  u"EXECUTE 'DROP FUNCTION ' || f || ' CASCADE'; END LOOP; END $$; "
                  u"REVOKE ALL ON kit_schema, kit_changes FROM PUBLIC; UPDATE kit_schema SET version = 0"_s);
    const auto opened = [&] {
        try {
            kit::Database::open(owner, kit::OpenMode::Existing);
            return QString();
        } catch (const kit::DatabaseError& e) {
            return e.text();
        }
    };
    ASSERT_TRUE(opened().contains(u"прежней версией программы"_s)) << opened().toStdString();

    const ToolRun run = tarveloDb({u"upgrade"_s, owner});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"приведена к этой версии программы"_s)) << run.out.toStdString();
    EXPECT_EQ(server().exec(owner, u"SELECT version FROM kit_schema"_s),
              QList<QStringList>{{QString::number(kit::postgres::kSchemaVersion)}});
    EXPECT_EQ(opened(), QString());

    // The rules and the ledger are there again, for every writer.
    const QString changes = u"SELECT changes FROM kit_changes WHERE name = 'postavshik'"_s;
    const QString ledgerBefore = server().exec(store.location(), changes).value(0).value(0);
    server().exec(store.location(), u"INSERT INTO postavshik (pid) VALUES (50)"_s);
    EXPECT_NE(server().exec(store.location(), changes).value(0).value(0), ledgerBefore);
    try {
        server().exec(store.location(), u"DELETE FROM postavshik WHERE pid = 1"_s);
        ADD_FAILURE() << "a supplier with goods was deleted";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"запись нельзя удалить"_s)) << e.what();
    }
    EXPECT_NO_THROW(kit::Database::open(store.location(), kit::OpenMode::Existing));

    // The owner may run it again: it finds nothing to do.
    const ToolRun again = tarveloDb({u"upgrade"_s, owner});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(opened(), QString());
}

// The server's administrator tells the sessions apart in pg_stat_activity: the program's two
// sessions go by its name, the tool's by its command, unless the address names its own.
TEST(ServerOffice, SessionsGoByTheProgramsNameUnlessTheAddressGivesItsOwn) {
    TempStore store(TempStore::Content::Demo, true);
    const QString database = PgServer::databaseOf(store.location());
    const auto names = [&] {
        QStringList all;
        for (const QStringList& row : server().exec(
                 server().uri(u"postgres"_s),
                 u"SELECT application_name FROM pg_stat_activity WHERE datname = '%1' AND usename = 'clerk'"_s.arg(
                     database)))
            all.append(row.first());
        all.sort();
        return all;
    };
    for (const auto& [suffix, shown] :
         {std::pair{QString(), u"Tarvelo"_s}, std::pair{u"&application_name=Kasse1"_s, u"Kasse1"_s}}) {
        store.closeConnection();
        kit::Database::closeAll();
        auto db = kit::Database::open(store.location() + suffix, kit::OpenMode::Existing);
        const auto reader = db->openReader();
        EXPECT_EQ(names(), QStringList(2, shown));
    }
    kit::Database::closeAll();

    // The tool's session waits for a lock the test holds, long enough to be seen.
    for (const auto& [suffix, shown] :
         {std::pair{QString(), u"tarvelo-db export"_s}, std::pair{u"&application_name=Kasse1"_s, u"Kasse1"_s}}) {
        PgSession holder(server().asRole(store.location(), PgServer::kOwner));
        holder.exec(u"BEGIN; LOCK TABLE postavshik IN ACCESS EXCLUSIVE MODE"_s);
        QProcess tool;
        tool.start(QStringLiteral(TARVELO_DB), {u"export"_s, store.location() + suffix, u"postavshik"_s});
        QStringList seen;
        for (int i = 0; i < 200 && seen.isEmpty(); ++i) {
            QThread::msleep(20);
            seen = names();
        }
        holder.exec(u"COMMIT"_s);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(seen, QStringList{shown});
    }
}

// The owner gives a clerk's role the five tables' rows and the reading of the version and the
// ledger, or only the reading, and takes it back; nobody else may, and the owner's own rights stay.
TEST(ServerOffice, GrantAndRevokeGiveAndTakeExactlyWhatTheProgramNeeds) {
    TempStore store(TempStore::Content::Demo, true);
    const QString owner = server().asRole(store.location(), PgServer::kOwner);
    server().exec(server().uri(u"postgres"_s), u"CREATE ROLE kasse LOGIN"_s);
    const auto rights = [&] {
        return server().exec(
            server().asRole(store.location(), PgServer::kSuperuser),
            u"SELECT c.relname, string_agg(a.privilege_type, ',' ORDER BY a.privilege_type) FROM pg_class c, "
            u"aclexplode(c.relacl) a WHERE c.relnamespace = 'public'::regnamespace AND a.grantee = 'kasse'::regrole "
            u"GROUP BY 1 UNION ALL SELECT 'schema ' || n.nspname, string_agg(a.privilege_type, ',') FROM pg_namespace "
            u"n, "
            u"aclexplode(n.nspacl) a WHERE a.grantee = 'kasse'::regrole GROUP BY 1 UNION ALL SELECT 'database', "
            u"string_agg(a.privilege_type, ',' ORDER BY a.privilege_type) FROM pg_database d, aclexplode(d.datacl) a "
            u"WHERE d.datname = current_database() AND a.grantee = 'kasse'::regrole GROUP BY 1 ORDER BY 1"_s);
    };
    const auto writes = u"DELETE,INSERT,SELECT,UPDATE"_s;
    const ToolRun granted = tarveloDb({u"grant"_s, owner, u"kasse"_s});
    EXPECT_EQ(granted.status, 0) << granted.err.toStdString();
    EXPECT_EQ(rights(), (QList<QStringList>{{u"database"_s, u"CONNECT,TEMPORARY"_s},
                                            {u"kit_changes"_s, u"SELECT"_s},
                                            {u"kit_commits"_s, u"SELECT"_s},
                                            {u"kit_folded"_s, u"SELECT"_s},
                                            {u"kit_schema"_s, u"SELECT"_s},
                                            {u"nakladnaya"_s, writes},
                                            {u"pokupatel"_s, writes},
                                            {u"postavshik"_s, writes},
                                            {u"schema public"_s, u"USAGE"_s},
                                            {u"sklad"_s, writes},
                                            {u"tovar"_s, writes}}));
    EXPECT_EQ(tarveloDb({u"grant"_s, owner, u"kasse"_s, u"--read-only"_s}).status, 0);
    EXPECT_EQ(rights(), (QList<QStringList>{{u"database"_s, u"CONNECT,TEMPORARY"_s},
                                            {u"kit_changes"_s, u"SELECT"_s},
                                            {u"kit_commits"_s, u"SELECT"_s},
                                            {u"kit_folded"_s, u"SELECT"_s},
                                            {u"kit_schema"_s, u"SELECT"_s},
                                            {u"nakladnaya"_s, u"SELECT"_s},
                                            {u"pokupatel"_s, u"SELECT"_s},
                                            {u"postavshik"_s, u"SELECT"_s},
                                            {u"schema public"_s, u"USAGE"_s},
                                            {u"sklad"_s, u"SELECT"_s},
                                            {u"tovar"_s, u"SELECT"_s}}));
    EXPECT_EQ(tarveloDb({u"revoke"_s, owner, u"kasse"_s}).status, 0);
    EXPECT_EQ(rights(), QList<QStringList>{});

    const QList<QStringList> before = contentsOf(owner);
    const struct {
        QStringList args;
        int status;
        QString said;
    } refused[] = {
        {{u"grant"_s, owner, u"nobody"_s}, 1, u"Роль nobody не найдена"_s},
        {{u"grant"_s, owner, PgServer::kOwner}, 1, u"Роль owner — владелец базы данных"_s},
        {{u"revoke"_s, owner, PgServer::kOwner}, 1, u"Роль owner — владелец базы данных"_s},
        {{u"grant"_s, store.location(), u"kasse"_s}, 1, u"даёт и забирает её владелец, роль owner"_s},
        {{u"grant"_s, store.dir(), u"kasse"_s}, 2, u"нужны адрес базы данных на сервере и роль"_s},
        {{u"grant"_s, owner}, 2, u"нужны адрес базы данных на сервере и роль"_s},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const ToolRun run = tarveloDb(r.args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_TRUE(run.err.contains(r.said)) << run.err.toStdString();
    }
    EXPECT_EQ(contentsOf(owner), before);
}

// The ledger of the versions before was one row per table that every writer locked. The upgrade
// makes its counts the ledger's folded ones, with the record of commits beside them: the counts
// read the same and move with the next commit.
TEST(ServerOffice, UpgradeTakesTheEarlierLedgerOver) {
    TempStore store(TempStore::Content::Demo, true);
    const QString owner = server().asRole(store.location(), PgServer::kOwner);
    const QString ledger = u"SELECT name, changes, rows FROM kit_changes ORDER BY name"_s;
    const QList<QStringList> counts = server().exec(owner, ledger);
    server().exec(owner,
                  u"SET client_min_messages = warning; CREATE TABLE kit_earlier AS SELECT * FROM kit_changes; "
                  u"DROP VIEW kit_changes; DROP TABLE kit_folded, kit_commits CASCADE; "
                  u"ALTER TABLE kit_earlier RENAME TO kit_changes; ALTER TABLE kit_changes ADD PRIMARY KEY (name); "
                  u"UPDATE kit_schema SET version = 2"_s);

    const ToolRun run = tarveloDb({u"upgrade"_s, owner});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(server().exec(owner, ledger), counts);
    server().exec(owner, u"INSERT INTO postavshik (pid) VALUES (50)"_s);
    const QStringList suppliers =
        *std::find_if(counts.begin(), counts.end(), [](const QStringList& row) { return row[0] == u"postavshik"_s; });
    const QList<QStringList> after = server().exec(
        owner,
        u"SELECT changes - %1, rows - %2 FROM kit_changes WHERE name = 'postavshik'"_s.arg(suppliers[1], suppliers[2]));
    EXPECT_EQ(after, (QList<QStringList>{{u"1"_s, u"1"_s}}));
}

}  // namespace
