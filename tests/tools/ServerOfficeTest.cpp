// The admin tool with an office server: no alias keeps a password, an office copied onto the
// server and back is the same row for row, tables already there are never touched, and a database
// of an older version is brought up so that the program opens it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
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
    const auto connection = kit::engine().connect(location, {}, kit::OpenMode::Existing);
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

// An alias whose address carries a password is refused, says where passwords go, never shows the
// password, and leaves the configuration byte for byte.
TEST(ServerOffice, AnAliasWhoseAddressCarriesAPasswordIsRefused) {
    TempStore store(TempStore::Content::None, true);
    const QByteArray before = contents(store.configPath());
    ASSERT_FALSE(before.isEmpty());
    const QString cases[] = {
        u"postgresql://clerk:s3cret@server/office"_s,
        u"postgres://clerk:s3cret@server:5433/office"_s,
        u"postgresql:///office?host=/run/postgresql&password=s3cret"_s,
        u"postgresql://server/office?user=clerk&password=s3cret&sslmode=require"_s,
        u"postgresql://clerk:s3cret@"_s,
        u"POSTGRESQL://clerk:s3cret@server/office"_s,
        u"postgresql://server/office?sslpassword=s3cret"_s,
        u"postgresql://clerk:s3cret@server/office?no_such_parameter=1"_s,
    };
    for (const QString& address : cases) {
        SCOPED_TRACE(address.toStdString());
        const ToolRun run = tarveloDb({u"alias"_s, u"TARVELO"_s, address});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(u"~/.pgpass"_s)) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(u"s3cret"_s)) << (run.out + run.err).toStdString();
        EXPECT_EQ(contents(store.configPath()), before);
    }
    // Without a password the same address is taken.
    EXPECT_EQ(tarveloDb({u"alias"_s, u"OFFICE"_s, u"postgresql://clerk@server/office"_s}).status, 0);
    EXPECT_EQ(kit::aliases::location(u"OFFICE"_s), u"postgresql://clerk@server/office"_s);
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
        const ToolRun run = tarveloDb({u"copy"_s, office.dir(), onServer});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_EQ(contentsOf(onServer), QList<QStringList>{}) << "the copy left something on the server";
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
    server().exec(store.location(),
                  u"SET client_min_messages = warning; DO $$ DECLARE f regprocedure; BEGIN "
                  u"FOR f IN SELECT oid FROM pg_proc WHERE pronamespace = 'public'::regnamespace LOOP "
                  u"EXECUTE 'DROP FUNCTION ' || f || ' CASCADE'; END LOOP; END $$; "
                  u"REVOKE ALL ON kit_schema, kit_changes FROM PUBLIC; UPDATE kit_schema SET version = 0"_s);
    const auto opened = [&] {
        try {
            kit::Database::open(store.location(), kit::OpenMode::Existing);
            return QString();
        } catch (const kit::DatabaseError& e) {
            return e.text();
        }
    };
    ASSERT_TRUE(opened().contains(u"прежней версией программы"_s)) << opened().toStdString();

    const ToolRun run = tarveloDb({u"upgrade"_s, store.location()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"приведена к этой версии программы"_s)) << run.out.toStdString();
    EXPECT_EQ(server().exec(store.location(), u"SELECT version FROM kit_schema"_s), QList<QStringList>{{u"1"_s}});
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
    server().exec(server().uri(u"postgres"_s), u"CREATE ROLE upgraded_clerk LOGIN"_s);
    server().exec(store.location(),
                  u"GRANT SELECT, INSERT, UPDATE, DELETE ON postavshik, tovar, sklad, nakladnaya, "
                  u"pokupatel TO upgraded_clerk"_s);
    EXPECT_NO_THROW(kit::Database::open(server().uri(PgServer::databaseOf(store.location()), u"upgraded_clerk"_s),
                                        kit::OpenMode::Existing));

    // The owner may run it again: it finds nothing to do.
    const ToolRun again = tarveloDb({u"upgrade"_s, store.location()});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(opened(), QString());
}

}  // namespace
