#include "Export.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "Csv.h"
#include "Location.h"
#include "NewFile.h"
#include "Progress.h"
#include "StoredText.h"
#include "ToolOutput.h"
#include "kit/store/Database.h"
#include "kit/store/Engine.h"
#include "kit/store/Formats.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/SqlText.h"
#include "kit/store/Statement.h"
#include "kit/store/SystemError.h"

using namespace Qt::StringLiterals;
using kit::sql::quoted;

namespace exporting {

namespace {

QStringList tableNames() {
    QStringList names;
    for (const kit::schema::Table& t : kit::engine().tables) names.append(t.name);
    return names;
}

// The names the program itself uses: "Tovar", "Tovar.DB", in any letter case.
std::optional<QString> knownTable(const QString& name) {
    // The result is the engine's own spelling, not the user's, and the later lookups and messages
    // use it.
    const QString wanted = kit::storeTableName(name);
    for (const QString& t : tableNames())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0) return t;
    return std::nullopt;
}

// A field as the store names it, whatever letter case an engine keeps: a server's are lower case.
QString storeName(const QString& table, const QString& column) {
    for (const kit::schema::Table& t : kit::engine().tables)
        if (t.name == table)
            for (const kit::schema::Column& c : t.columns)
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c.name;
    return column;
}

// Why a write failed is the system's error of the call that failed, in the clerk's words.
[[noreturn]] void notWritten(int cause) {
    throw std::runtime_error(u"выгрузка не записана: %1"_s.arg(kit::systemCause(cause)).toStdString());
}

void write(QFile& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size()) notWritten(errno);
}

// The rows in key order, all of one moment of the table while programs write it. On a terminal a
// text's control characters (which only another program can have stored) are shown by their codes,
// never sent, since the terminal would take them for commands.
qint64 writeTable(kit::Database& db, const QString& table, csv::Dialect dialect, QFile& out, Progress* progress,
                  bool terminal) {
    const kit::TableInfo& info = db.table(table);
    QStringList columns, key;
    QVariantList header;
    for (const kit::ColumnInfo& c : info.columns) {
        columns.append(quoted(c.name));
        header.append(storeName(table, c.name));
    }
    // Blank keys, which may repeat, in the order they came.
    for (int k : info.primaryKey) key.append(quoted(info.columns[k].name));

    const kit::ReadTransaction moment(db);
    const qint64 total = progressTotal(db, table);
    auto all = db.prepare(
        u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(columns.join(u", "_s), quoted(info.name), db.dialect().orderBy(key)),
        kit::Rows::Many);
    kit::Statement& rows = *all;
    write(out, csv::start(dialect) + csv::record(header, dialect));
    const QString label = u"Выгрузка записей %1"_s.arg(info.name);
    qint64 done = 0;
    QVariantList values;
    while (rows.step()) {
        values.clear();
        for (int i = 0; i < info.columns.size(); ++i) {
            const QVariant value = rows.value(i);
            const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
            values.append(terminal && !value.isNull() && !number
                              ? QVariant(kit::formats::withControlsShown(storedText(value)))
                              : value);
        }
        write(out, csv::record(values, dialect));
        if (progress) progress->show(label, ++done, std::max(total, done));
    }
    rows.reset();
    if (progress) progress->show(label, done, done);
    return done;
}

}  // namespace

QString help() {
    return u"tarvelo-db export КАТАЛОГ|АДРЕС|ПСЕВДОНИМ ТАБЛИЦА [ФАЙЛ] [--excel]\n"
           u"Выгружает таблицу базы данных в ФАЙЛ (без него — в стандартный вывод) в формате CSV\n"
           u"(RFC 4180, UTF-8): первая строка — имена полей, дальше записи в порядке ключа, значения как\n"
           u"хранятся: числа точно, даты в виде ГГГГ-ММ-ДД; поле без значения пусто, пустой текст — \"\".\n"
           u"Таблица: postavshik, Tovar, Sklad, Nakladnaya или pokupatel (можно Tovar.DB, в любом регистре).\n"
           u"С --excel поля разделяются точкой с запятой, в числах десятичная запятая, а в начале\n"
           u"файла метка порядка байтов: такой файл открывают русские версии электронных таблиц.\n"
           u"Текст, который начинается с =, +, -, @, табуляции или возврата каретки, записывается\n"
           u"с апострофом впереди, чтобы таблица показала его как текст, а не выполнила как формулу.\n"
           u"Поля с запятой, точкой с запятой, табуляцией, кавычкой или переводом строки берутся в кавычки.\n"
           u"Существующий ФАЙЛ не перезаписывается: укажите новое имя или удалите старый файл сами."_s;
}

int command(const QStringList& args) {
    csv::Dialect dialect = csv::Dialect::Standard;
    QStringList positional;
    for (const QString& a : args) {
        if (a == u"--excel"_s)
            dialect = csv::Dialect::Excel;
        else if (a.startsWith(u'-'))
            return tool::badArguments(u"неизвестный ключ %1"_s.arg(a), help());
        else
            positional.append(a);
    }
    if (positional.size() < 2) return tool::badArguments(u"нужны каталог базы данных и таблица"_s, help());
    if (positional.size() > 3)
        return tool::badArguments(u"лишние аргументы: %1"_s.arg(positional.mid(3).join(u' ')), help());
    if (positional.contains(QString())) return tool::badArguments(u"пустое имя"_s, help());
    const std::optional<QString> table = knownTable(positional[1]);
    if (!table)
        return tool::badArguments(
            u"неизвестная таблица %1; таблицы: %2"_s.arg(positional[1], tableNames().join(u", "_s)), help());

    // The name is looked at before the database is opened: a refusal costs nothing.
    std::optional<NewFile> target;
    if (positional.size() == 3) target.emplace(positional[2]);
    QElapsedTimer timer;
    timer.start();
    auto db = kit::Database::open(locationOrAlias(positional[0]), kit::OpenMode::Reading);
    QFile out;
    if (target) {
        out.setFileName(target->temporaryPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw std::runtime_error(
                u"файл %1 не создан: %2"_s.arg(out.fileName(), kit::systemCause(errno)).toStdString());
    } else if (!out.open(stdout, QIODevice::WriteOnly)) {
        throw std::runtime_error(u"стандартный вывод недоступен: %1"_s.arg(kit::systemCause(errno)).toStdString());
    }
    // Values shown on a terminal are the output itself; a progress line would break into them.
    const bool terminal = !target && isatty(STDOUT_FILENO);
    std::optional<Progress> progress;
    if (!terminal) progress.emplace();
    const qint64 rows = kit::Database::forTable(
        *table, [&] { return writeTable(*db, *table, dialect, out, progress ? &*progress : nullptr, terminal); });
    if (!out.flush()) notWritten(errno);
    // A full disk may show only here, where the file's blocks are found room for.
    if (target && ::fsync(out.handle()) != 0) notWritten(errno);
    out.close();
    if (!target) return 0;
    target->moveIn();
    tool::out(u"Таблица %1 выгружена в %2, записей: %3"_s.arg(*table, target->path()).arg(rows));
    tool::out(tool::timeTaken(timer.elapsed()));
    return 0;
}

}  // namespace exporting
