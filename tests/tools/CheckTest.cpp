// `tarvelo-db check` on files that an older version or another program left breaking the store's
// rules: each is named by its table and record, the status says whether the file is sound, and
// the file is never changed.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>

#include "ToolRun.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// Another writer that ignores the store's rules, the way the engine's own shell can.
std::function<void(TempStore&)> outsideWriter(const QStringList& statements) {
    // The list is captured by copy, so each case keeps its own statements after the temporary list
    // passed in is gone. They run in the order given, which matters where one statement clears the
    // way for the next.
    return [statements](TempStore& store) {
        for (const QString& s : statements) store.exec(s);
    };
}

void damageIndexPage(TempStore& store) {
    // Both numbers are read through the connection, so they come before it is closed; the bytes
    // are then edited with no connection of this store left open.
    const qint64 page = store.scalar(u"SELECT rootpage FROM sqlite_schema WHERE name = 'TPID'"_s).toLongLong();
    const qint64 size = store.scalar(u"PRAGMA page_size"_s).toLongLong();
    store.closeConnection();
    QFile f(store.dataFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages count from 1: with 4096-byte pages, page 5 starts at byte 16384 and the write at
    // 16392. The header is 8 bytes long on a leaf page; an interior page's header is 12.
    f.seek((page - 1) * size + 8);  // the cell pointers after the page header
    // Forty bytes cover twenty two-byte cell pointers. Each then reads 65535, an offset outside
    // any page smaller than 64 KiB, while the page header itself stays as it was.
    f.write(QByteArray(40, '\xff'));
}

void dropLedger(TempStore& store) {
    // LIKE takes a bare underscore for any one character, hence the escapes. The pattern finds
    // Tovar_changes_delete but not kit_changes, which has nothing after the word. The names are
    // collected in full before the loop starts to change the schema.
    const QList<QVariantList> triggers =
        store.rows(u"SELECT name FROM sqlite_schema WHERE name LIKE '%\\_changes\\_%' ESCAPE '\\'"_s, 1);
    // DROP TABLE takes along only the triggers attached to that very table, so those on other
    // tables have to be dropped by name.
    for (const QVariantList& t : triggers) store.exec(u"DROP TRIGGER \"%1\""_s.arg(t.first().toString()));
    store.exec(u"DROP TABLE kit_changes"_s);
}

TEST(Check, NamesWhatBreaksTheStoresRulesAndChangesNothing) {
    struct Case {
        const char* name;
        // Empty means that the demo set is checked as it was made.
        std::function<void(TempStore&)> breakIt;
        int status;
        // Each fragment is sought in stdout followed by stderr, so a case does not fix the stream,
        // and further output does not fail it.
        QStringList said;
    };
    const Case cases[] = {
        {"the demo set, whose children may name no parent",
         {},
         0,
         {u"Итог: нарушений нет, база данных в порядке."_s,
          u"замечание: записей, чьё поле TPID называет отсутствующую запись таблицы postavshik: 1"_s}},
        {"one blank key, which the store allows",
         outsideWriter({u"INSERT INTO postavshik (PID, PName1) VALUES (NULL, 'без номера')"_s}),
         0,
         {u"нарушений нет"_s}},
        {"a second blank key",
         outsideWriter({u"DROP TRIGGER postavshik_key_insert"_s,
                        u"INSERT INTO postavshik (PID, PName1) VALUES (NULL, 'а'), (NULL, 'б')"_s}),
         1,
         {u"нарушение: ключ PID = пусто повторяется, записей с ним: 2"_s,
          u"нарушение: нет правила postavshik_key_insert"_s}},
        {"a key twice in a table that lost its primary key",
         outsideWriter({u"CREATE TABLE p AS SELECT * FROM postavshik"_s, u"DROP TABLE postavshik"_s,
                        u"ALTER TABLE p RENAME TO postavshik"_s,
                        u"INSERT INTO postavshik (PID, PName1) VALUES (3, 'снова три')"_s}),
         1,
         {u"нарушение: ключ PID = 3 повторяется, записей с ним: 2"_s}},
        {"a blank part of a two-field key twice",
         outsideWriter(
             {u"DROP TRIGGER Sklad_key_insert"_s, u"INSERT INTO Sklad (SID, StID) VALUES (7, NULL), (7, NULL)"_s}),
         1,
         {u"нарушение: ключ SID = 7, StID = пусто повторяется, записей с ним: 2"_s}},
        {"a day that does not exist",
         outsideWriter({u"DROP TRIGGER Nakladnaya_NDate_date_insert"_s,
                        u"INSERT INTO Nakladnaya (NID, NDate) VALUES (900, '2023-02-30')"_s}),
         1,
         {u"нарушение: запись NID = 900: в поле NDate не дата или такого дня нет («2023-02-30»)"_s}},
        {"a text longer than its field",
         outsideWriter({u"PRAGMA ignore_check_constraints = ON"_s,
                        u"UPDATE postavshik SET PName1 = 'Восемнадцать букв!' WHERE PID = 2"_s}),
         1,
         {u"нарушение: запись PID = 2: значение поля PName1 длиннее 17 символов («Восемнадцать букв!»)"_s}},
        {"a text in a number field",
         outsideWriter(
             {u"PRAGMA ignore_check_constraints = ON"_s, u"UPDATE Tovar SET TCena = 'дорого' WHERE TID = 1"_s}),
         1,
         {u"нарушение: запись TID = 1: поле TCena должно быть числом («дорого»)"_s}},
        {"a day of the year 0, which the engine's calendar has",
         outsideWriter({u"INSERT INTO Nakladnaya (NID, NDate) VALUES (901, '0000-01-01')"_s}),
         1,
         {u"нарушение: запись NID = 901: в поле NDate дата вне лет 1–9999 («0000-01-01»)"_s}},
        {"binary data in a text field",
         outsideWriter({u"UPDATE postavshik SET PName1 = x'd09fd180' WHERE PID = 2"_s}),
         1,
         {u"нарушение: запись PID = 2: в поле PName1 не текст в UTF-8 («двоичные данные, байт: 4»)"_s}},
        {"bytes that are no UTF-8 in a text field",
         outsideWriter({u"UPDATE postavshik SET PName1 = CAST(x'ff41' AS TEXT) WHERE PID = 4"_s}),
         1,
         {u"нарушение: запись PID = 4: в поле PName1 не текст в UTF-8"_s}},
        {"a text with a NUL inside",
         outsideWriter({u"UPDATE postavshik SET PName1 = 'Ива' || char(0) || 'нов' WHERE PID = 3"_s}),
         1,
         {u"нарушение: запись PID = 3: в поле PName1 есть символ NUL («Ива\u2400нов»)"_s}},
        {"an infinite price",
         outsideWriter({u"UPDATE Tovar SET TCena = -9e999 WHERE TID = 1"_s}),
         1,
         {u"нарушение: запись TID = 1: поле TCena должно быть конечным числом («-inf»)"_s}},
        {"a ledger that counts wrong",
         outsideWriter({u"UPDATE kit_changes SET rows = rows + 2 WHERE name = 'Tovar'"_s}),
         1,
         {u"нарушение: учёт изменений (kit_changes) числит записей: 42, а их 40"_s}},
        {"a ledger without a table's row",
         outsideWriter({u"DELETE FROM kit_changes WHERE name = 'pokupatel'"_s}),
         1,
         {u"нарушение: в учёте изменений (kit_changes) нет строки таблицы"_s}},
        {"an older file without the ledger",
         dropLedger,
         1,
         {u"нарушение: нет правила kit_changes\n"_s, u"нарушение: нет правила Tovar_changes_delete\n"_s}},
        {"a missing table",
         outsideWriter({u"DROP TABLE pokupatel"_s}),
         1,
         {u"Таблица pokupatel\n  нарушение: таблицы нет"_s}},
        {"a missing field",
         outsideWriter({u"ALTER TABLE pokupatel DROP COLUMN PokEMail"_s}),
         1,
         {u"нарушение: нет поля PokEMail"_s}},
        {"a damaged index page",
         damageIndexPage,
         1,
         {u"Целостность файла нарушена:\n  нарушение: "_s, u"Правила хранилища не проверялись"_s}},
        {"a file that is no database",
         [](TempStore& store) {
             store.closeConnection();
             QFile f(store.dataFile());
             // A failed ASSERT returns only from this lambda, which must therefore return void;
             // the loop below goes on to run the tool.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("PID,PName1\r\n1,text\r\n");
         },
         1,
         {u"не является базой данных"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that no damage carries over into the next.
        TempStore store;  // the demo set
        // Calling an empty std::function would throw, and the first case has one.
        if (c.breakIt) c.breakIt(store);
        // Closing comes before the digest: when the last connection to a database in log mode
        // closes, the engine may move the log's pages into the main file, and the digest would
        // then change without the tool's doing.
        store.closeConnection();
        const QByteArray before = QCryptographicHash::hash(contents(store.dataFile()), QCryptographicHash::Sha256);
        const ToolRun run = tarveloDb({u"check"_s, store.dir()});
        EXPECT_EQ(run.status, c.status) << run.out.toStdString() << run.err.toStdString();
        for (const QString& s : c.said)
            EXPECT_TRUE((run.out + run.err).contains(s)) << s.toStdString() << "\n"
                                                         << run.out.toStdString() << run.err.toStdString();
        // Compared whatever the status was, and only for the database file itself; files beside it
        // are not looked at.
        EXPECT_EQ(QCryptographicHash::hash(contents(store.dataFile()), QCryptographicHash::Sha256), before);
    }
}

}  // namespace
