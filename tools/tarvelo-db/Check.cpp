#include "Check.h"

#include <sqlite3.h>

#include "Location.h"
#include "ServerCheck.h"
#include "SqliteFile.h"
#include "StoredText.h"
#include "ToolOutput.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"
#include "kit/store/StoredValue.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/sqlite/SqliteCatalog.h"
#include "kit/store/sqlite/SqliteSchema.h"

using namespace Qt::StringLiterals;
using kit::sql::literal;
using kit::sql::quoted;

namespace check {

namespace {

// Each kind of fault names this many records of a table and counts the rest.
constexpr int kShownPerTable = 20;

// Names and values are read by the same index, so values must hold at least as many items as
// names. Callers cut the key columns off the front of a row to get them. A null in field B reads
// "B = пусто".
QString keyText(const QStringList& names, const QVariantList& values) {
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i)
        parts.append(u"%1 = %2"_s.arg(names[i], values[i].isNull() ? u"пусто"_s : storedText(values[i])));
    return parts.join(u", "_s);
}

// A stored value as the report shows it: control characters, a NUL among them, as their symbols,
// so that none reaches a terminal; binary data by its size.
QString shownValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return u"двоичные данные, байт: %1"_s.arg(value.toByteArray().size());
    QString text = storedText(value);
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
    return text;
}

// The joined text goes as it is into SELECT, GROUP BY and ORDER BY, so one placeholder of a query
// may stand for several columns.
QString columnList(const QStringList& names) {
    QStringList parts;
    for (const QString& n : names) parts.append(quoted(n));
    return parts.join(u", "_s);
}

// Findings are written as they are found; a fault makes the file unsound, a note does not.
class FileCheck {
public:
    explicit FileCheck(SqliteFile& file) : file_(file) {}

    // The engine's check of the file's pages and indexes; the rest is looked at only when they hold.
    bool structureSound() {
        // Each line of damage becomes a fault, so a false result here comes with a faults() above
        // zero. On that path tables_ and objects_ stay empty.
        const QStringList found = file_.damage();
        if (found.isEmpty()) {
            tool::out(u"Целостность файла: в порядке"_s);
            readSchema();
            return true;
        }
        tool::out(u"Целостность файла нарушена:"_s);
        for (const QString& line : found) fault(line);
        tool::out(u"Правила хранилища не проверялись: сначала восстановите файл из резервной копии."_s);
        return false;
    }

    void table(const kit::schema::Table& t) {
        if (!tables_.contains(t.name.toLower())) {
            tool::out(u"Таблица %1"_s.arg(t.name));
            fault(u"таблицы нет"_s);
            return;
        }
        const qlonglong rows = number(u"SELECT count(*) FROM %1"_s.arg(quoted(t.name)));
        tool::out(u"Таблица %1, записей: %2"_s.arg(t.name).arg(rows));
        QHash<QString, QString> present;  // the declared type by the column's name in lower case
        for (const QVariantList& row :
             file_.rows(u"SELECT name, type FROM pragma_table_info(%1)"_s.arg(literal(t.name))))
            present.insert(row[0].toString().toLower(), row[1].toString());
        bool complete = true;
        for (const kit::schema::Column& c : t.columns) {
            const auto declared = present.constFind(c.name.toLower());
            if (declared == present.constEnd()) {
                fault(u"нет поля %1"_s.arg(c.name));
                complete = false;
            } else if (const QString wanted = kit::sqlite::declarationOf(c.type, c.size);
                       declared->compare(wanted, Qt::CaseInsensitive) != 0) {
                fault(u"поле %1 имеет тип %2, а нужен %3"_s.arg(c.name, *declared, wanted));
            }
        }
        if (!complete) return;
        keys(t);
        fields(t);
        links(t);
        ledger(t, rows);
    }

    // Every rule by its name and its text: one replaced by another of its name binds nobody.
    void rules() {
        const QList<kit::sqlite::Rule> notInPlace =
            kit::sqlite::rulesNotInPlace(kit::sqlite::rules(kit::engine().tables, kit::engine().links), objects_);
        if (notInPlace.isEmpty()) {
            tool::out(u"Правила хранилища: все на месте"_s);
            return;
        }
        tool::out(u"Правила хранилища"_s);
        for (const kit::sqlite::Rule& r : notInPlace)
            fault(objects_.contains(r.name.toLower())
                      ? u"правило %1 изменено: оно не такое, каким его делает программа"_s.arg(r.name)
                      : u"нет правила %1"_s.arg(r.name));
        tool::out(
            u"  Правила восстанавливает программа, когда откроет файл, или команда tarvelo-db upgrade КАТАЛОГ."_s);
    }

    int faults() const { return faults_; }

private:
    // A blank key counts as one value, as the store's own rule has it: grouping puts blanks together.
    void keys(const kit::schema::Table& t) {
        const QString key = columnList(t.key);
        // Past the limit a key is only tallied. With 25 repeated keys, 20 are named and the other
        // 5 go into one closing line; that line is a fault too, so faults_ grows by 21.
        int shown = 0, more = 0;
        file_.each(
            u"SELECT %1, count(*) FROM %2 GROUP BY %1 HAVING count(*) > 1 ORDER BY %1"_s.arg(key, quoted(t.name)),
            [&](const QVariantList& row) {
                if (shown++ >= kShownPerTable) return void(++more);
                fault(u"ключ %1 повторяется, записей с ним: %2"_s.arg(keyText(t.key, row.mid(0, t.key.size())))
                          .arg(row.last().toLongLong()));
            });
        if (more) fault(u"и ещё ключей, которые повторяются: %1"_s.arg(more));
    }

    // One pass over the table for every field's rule: each value the store would refuse named by its
    // record's key. The rule is the store's own, run by the engine as a function of this connection.
    void fields(const kit::schema::Table& t) {
        useRefusalsOf(t);
        QStringList columns = {columnList(t.key)}, broken;
        for (int i = 0; i < t.columns.size(); ++i) {
            const QString refusal = u"tarvelo_refusal(%1, %2)"_s.arg(i).arg(quoted(t.columns[i].name));
            columns.append(u"%1, %2"_s.arg(refusal, quoted(t.columns[i].name)));
            broken.append(refusal + u" IS NOT NULL"_s);
        }
        const qsizetype keySize = t.key.size();
        int shown = 0, more = 0;
        file_.each(u"SELECT %1 FROM %2 WHERE %3 ORDER BY rowid"_s.arg(columns.join(u", "_s), quoted(t.name),
                                                                      broken.join(u" OR "_s)),
                   [&](const QVariantList& row) {
                       for (qsizetype i = 0; i < t.columns.size(); ++i) {
                           const QVariant& refusal = row[keySize + 2 * i];
                           if (refusal.isNull()) continue;
                           if (shown++ >= kShownPerTable) {
                               ++more;
                               continue;
                           }
                           fault(u"запись %1: %2 («%3»)"_s.arg(keyText(t.key, row.mid(0, keySize)), refusal.toString(),
                                                               shownValue(row[keySize + 2 * i + 1])));
                       }
                   });
        if (more) fault(u"и ещё значений, которые нарушают правила полей: %1"_s.arg(more));
    }

    void useRefusalsOf(const kit::schema::Table& t) {
        if (sqlite3_create_function_v2(file_.handle(), "tarvelo_refusal", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       const_cast<kit::schema::Table*>(&t), refusalOf, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            file_.fail();
    }

    // The value as the engine holds it: text that is not UTF-8 stays bytes, as a blob does.
    static void refusalOf(sqlite3_context* context, int, sqlite3_value** args) {
        const auto* table = static_cast<const kit::schema::Table*>(sqlite3_user_data(context));
        const int column = sqlite3_value_int(args[0]);
        sqlite3_value* v = args[1];
        QVariant value;
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                value = qlonglong(sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_value_double(v);
                break;
            case SQLITE_TEXT:
                value = kit::schema::textOrBytes(QByteArrayView(sqlite3_value_text(v), sqlite3_value_bytes(v)));
                break;
            case SQLITE_BLOB:
                value = QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
                break;
            default:
                break;
        }
        const QString refusal = kit::schema::refusal(table->columns.at(column), value);
        if (refusal.isEmpty()) return sqlite3_result_null(context);
        const QByteArray text = refusal.toUtf8();
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    // The store accepts a child that names no parent, so these are told, not counted as faults.
    void links(const kit::schema::Table& t) {
        for (const kit::schema::Link& l : kit::engine().links) {
            // A parent table the file lacks is passed over, as the query below would fail on it.
            if (l.child != t.name || !tables_.contains(l.parent.toLower())) continue;
            // A null child field names no parent and is left out. Child records are counted, so
            // three that name the same absent parent make 3.
            const qlonglong orphans = number(
                u"SELECT count(*) FROM %1 AS c WHERE c.%2 IS NOT NULL AND NOT EXISTS "
                u"(SELECT 1 FROM %3 AS p WHERE p.%4 = c.%2)"_s.arg(quoted(l.child), quoted(l.childField),
                                                                   quoted(l.parent), quoted(l.parentField)));
            if (orphans)
                note(
                    u"записей, чьё поле %1 называет отсутствующую запись таблицы %2: %3 (программа такие записи "
                    u"допускает)"_s.arg(l.childField, l.parent)
                        .arg(orphans));
        }
    }

    // The ledger's count is what the windows show as the number of records.
    void ledger(const kit::schema::Table& t, qlonglong rows) {
        // Without the ledger table there is nothing to compare with, and the query below would
        // fail.
        if (!tables_.contains(kit::schema::kLedger.toLower())) return;
        const QList<QVariantList> kept = file_.rows(
            u"SELECT rows FROM %1 WHERE upper(name) = upper(%2)"_s.arg(quoted(kit::schema::kLedger), literal(t.name)));
        // No row for the table and a row with another count are separate faults: a ledger saying
        // 12 for a table of 10 records is the second kind.
        if (kept.isEmpty())
            fault(u"в учёте изменений (%1) нет строки таблицы"_s.arg(kit::schema::kLedger));
        else if (kept[0][0].toLongLong() != rows)
            fault(u"учёт изменений (%1) числит записей: %2, а их %3; окна покажут неверное число записей"_s
                      .arg(kit::schema::kLedger)
                      .arg(kept[0][0].toLongLong())
                      .arg(rows));
    }

    // value(0) of an empty list gives an empty value, so a query without rows yields 0 instead of
    // reading out of range.
    qlonglong number(const QString& sql) { return file_.rows(sql).value(0).value(0).toLongLong(); }

    void readSchema() {
        for (const QVariantList& row : file_.rows(u"SELECT type, name, sql FROM sqlite_schema"_s)) {
            objects_.insert(row[1].toString().toLower(), row[2].toString());
            if (row[0].toString() == u"table"_s) tables_.append(row[1].toString().toLower());
        }
    }

    // The one place where faults_ grows: a finding printed any other way does not change the exit
    // status.
    void fault(const QString& text) {
        ++faults_;
        tool::out(u"  нарушение: "_s + text);
    }
    void note(const QString& text) { tool::out(u"  замечание: "_s + text); }

    SqliteFile& file_;
    QHash<QString, QString> objects_;  // each one's text, by its name in lower case
    QStringList tables_;               // in lower case
    int faults_ = 0;
};

}  // namespace

int verdict(int faults) {
    if (faults == 0) {
        tool::out(u"Итог: нарушений нет, база данных в порядке."_s);
        return 0;
    }
    tool::out(u"Итог: нарушений: %1."_s.arg(faults));
    return tool::kFailed;
}

QString help() {
    return u"tarvelo-db check КАТАЛОГ|АДРЕС|ПСЕВДОНИМ\n"
           u"Проверяет базу данных каталога, не изменяя её: целостность файла и правила хранилища,\n"
           u"которые файл прежней версии или другая программа могли нарушить (повторяющиеся и\n"
           u"второй пустой ключ, несуществующие дни и дни вне лет 1–9999, числа-тексты и не конечные\n"
           u"числа, текст не в UTF-8, с символом NUL или длиннее поля, учёт изменений): каждое значение,\n"
           u"которое хранилище не приняло бы, с таблицей, записью и полем; и сообщает о записях,\n"
           u"ссылающихся на отсутствующие. Базу данных на сервере проверяет так же: таблицы и типы\n"
           u"полей, каждое правило и учёт изменений.\n"
           u"Код завершения 0, если нарушений нет, и 1, если они есть. Программам проверка не мешает."_s;
}

int command(const QStringList& args) {
    for (const QString& a : args)
        if (a.startsWith(u'-')) return tool::badArguments(u"неизвестный ключ %1"_s.arg(a), help());
    if (args.size() != 1) return tool::badArguments(u"нужен один каталог, адрес или псевдоним"_s, help());
    if (args[0].isEmpty()) return tool::badArguments(u"пустое имя каталога"_s, help());
    const QString location = locationOrAlias(args[0]);
    if (kit::postgres::isServerAddress(location)) return onServer(location);
    const QString path = dataFileIn(location);
    SqliteFile file(path, SqliteFile::Access::ReadOnly);
    // One read transaction: counts and the ledger agree while programs write the file.
    file.exec(u"BEGIN"_s);
    tool::out(u"Проверка базы данных %1"_s.arg(path));
    FileCheck check(file);
    if (check.structureSound()) {
        for (const kit::schema::Table& t : kit::engine().tables) check.table(t);
        check.rules();
    }
    return verdict(check.faults());
}

}  // namespace check
