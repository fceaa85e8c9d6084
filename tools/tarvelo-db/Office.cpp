#include "Office.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "AsideDirectory.h"
#include "Location.h"
#include "NewFile.h"
#include "Progress.h"
#include "StoredText.h"
#include "ToolOutput.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/SqlText.h"
#include "kit/store/StoredValue.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/sqlite/DataFile.h"

using namespace Qt::StringLiterals;
using tool::badArguments;
using tool::out;

namespace office {

namespace {

constexpr int kBatch = 100;  // rows inserted by one statement when copying

// A data directory is made when missing; a server's database must be there already.
QString prepared(const QString& location) {
    if (kit::postgres::isServerAddress(location)) return location;
    if (!QDir().mkpath(location)) throw kit::DatabaseError(u"не удалось создать каталог %1"_s.arg(location));
    return location;
}

// The rows of a table copied in one statement per batch: a server is not asked once per row.
class BatchInsert {
public:
    BatchInsert(kit::Database& db, const kit::TableInfo& table) : db_(db), table_(table) {}

    void add(const QVariantList& values) {
        pending_ += values;
        if (++rows_ == kBatch) flush();
    }
    void flush() {
        if (rows_ == 0) return;
        QStringList names, row, rows;
        for (const kit::ColumnInfo& c : table_.columns) {
            names.append(kit::sql::quoted(c.name));
            row.append(u"?"_s);
        }
        for (int r = 0; r < rows_; ++r) rows.append(u'(' + row.join(u", "_s) + u')');
        kit::Statement& insert = db_.prepared(u"INSERT INTO %1 (%2) VALUES %3"_s.arg(
            kit::sql::quoted(table_.name), names.join(u", "_s), rows.join(u", "_s)));
        for (int i = 0; i < pending_.size(); ++i) insert.bind(i, pending_[i]);
        insert.runToEnd();
        pending_.clear();
        rows_ = 0;
    }

private:
    kit::Database& db_;
    const kit::TableInfo& table_;
    QVariantList pending_;
    int rows_ = 0;
};

// What the store refuses is refused before it is sent, naming its record: a server would turn
// binary data into other characters and cut a text at a NUL without a word.
class ValueRules {
public:
    ValueRules(const kit::schema::Table& table, const kit::TableInfo& target) : table_(table) {
        for (const kit::ColumnInfo& c : target.columns) {
            const auto same = [&](const kit::schema::Column& s) {
                return s.name.compare(c.name, Qt::CaseInsensitive) == 0;
            };
            const auto column = std::find_if(table.columns.begin(), table.columns.end(), same);
            columns_.append(column != table.columns.end() ? *column : c);
        }
        for (const QString& k : table.key)
            for (int c = 0; c < columns_.size(); ++c)
                if (columns_[c].name.compare(k, Qt::CaseInsensitive) == 0) key_.append(c);
    }

    void check(const QVariantList& values) const {
        for (int c = 0; c < columns_.size(); ++c) {
            const QString refusal = kit::schema::refusal(columns_[c], values[c]);
            if (refusal.isEmpty()) continue;
            QStringList key;
            for (int k : key_)
                key.append(u"%1 = %2"_s.arg(columns_[k].name, values[k].isNull() ? u"пусто"_s : storedText(values[k])));
            throw kit::DatabaseError(
                u"Таблица %1, запись %2: %3. Ничего не скопировано; исправьте запись в "
                u"источнике (tarvelo-db check покажет все такие)."_s.arg(table_.name, key.join(u", "_s), refusal));
        }
    }

private:
    const kit::schema::Table& table_;
    QList<kit::schema::Column> columns_;
    QList<int> key_;
};

struct Copied {
    QString table;
    qint64 rows;
};

// One table of the source's moment into the target's new table, its rows in the order they came.
Copied copyTable(kit::Database& from, kit::Database& to, const kit::schema::Table& table, Progress& progress) {
    const kit::TableInfo& source = from.table(table.name);
    const kit::TableInfo& target = to.table(table.name);
    QStringList names;
    for (const kit::ColumnInfo& c : target.columns) {
        const int column = source.columnIndex(c.name);
        if (column < 0) throw kit::DatabaseError(u"в таблице %1 источника нет поля %2"_s.arg(table.name, c.name));
        names.append(kit::sql::quoted(source.columns[column].name));
    }
    const qint64 total = progressTotal(from, table.name);
    auto rows = from.prepare(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u", "_s), kit::sql::quoted(source.name),
                                                                    from.dialect().rowid()),
                             kit::Rows::Many);
    const ValueRules rules(table, target);
    BatchInsert insert(to, target);
    qint64 done = 0;
    const QString label = u"Копирование таблицы %1"_s.arg(table.name);
    progress.show(label, 0, total);
    while (rows->step()) {
        QVariantList values;
        for (int c = 0; c < target.columns.size(); ++c) values.append(rows->value(c));
        rules.check(values);
        insert.add(values);
        progress.show(label, ++done, std::max(total, done));
    }
    insert.flush();
    progress.show(label, done, done);
    return {table.name, done};
}

// Every table of one moment of the source, into the target's new tables, in one transaction.
QList<Copied> copyTables(kit::Database& from, kit::Database& to) {
    QList<Copied> copied;
    const QList<kit::schema::Table> tables = kit::engine().tables;
    const kit::ReadTransaction moment(from);
    Progress progress;
    to.write([&] {
        for (const QString& statement : to.dialect().createStatements(tables, kit::engine().links)) to.run(statement);
        for (const kit::schema::Table& t : tables)
            copied.append(kit::Database::forTable(t.name, [&] { return copyTable(from, to, t, progress); }));
    });
    return copied;
}

// A data file that is there already is only looked at, as the engine looks at a file before it
// writes to it: the logs beside it, whose it is, and which of the tables it holds.
void refuseExistingTablesIn(const QString& directory) {
    const auto look = kit::engine().connect(directory, {}, kit::OpenMode::CreateIfMissing);
    QStringList tables;
    for (const kit::schema::Table& t : kit::engine().tables)
        if (look->tableInfo(t.name)) tables.append(t.name);
    if (!tables.isEmpty())
        throw kit::DatabaseError(
            u"В базе данных %1 уже есть таблицы: %2. Ничего не изменено."_s.arg(look->place(), tables.join(u", "_s)));
}

// The server's transaction makes the copy whole or leaves nothing.
QList<Copied> copyToServer(kit::Database& from, const QString& location) {
    auto to = kit::Database::open(location, kit::OpenMode::CreateIfMissing);
    return copyTables(from, *to);
}

bool hasDataFile(const QString& directory) {
    const QString file = QDir(directory).filePath(kit::engine().databaseFile);
    return QFileInfo::exists(file) || QFileInfo(file).isSymLink();
}

// A new data file is built in a directory aside and takes its name only when whole, so that a failed
// or killed command leaves nothing under it. The build gets the directory to make it in.
void buildAside(const QString& directory, const std::function<void(const QString&)>& build) {
    const QString file = QDir(directory).filePath(kit::engine().databaseFile);
    kit::sqlite::datafile::checkJournals(file);
    const tool::AsideDirectory aside(directory, [](const QString& line) { tool::err(u"tarvelo-db: "_s + line); });
    if (aside.path().isEmpty()) throw kit::DatabaseError(u"не удалось создать временный каталог в %1"_s.arg(directory));
    build(aside.path());
    if (const QString why = moveNoReplace(QDir(aside.path()).filePath(kit::engine().databaseFile), file);
        !why.isEmpty())
        throw kit::DatabaseError(u"база данных не перенесена в %1: %2"_s.arg(file, why));
}

// A data file that is there already is never written into.
QList<Copied> copyToDirectory(kit::Database& from, const QString& directory) {
    const QString file = QDir(prepared(directory)).filePath(kit::engine().databaseFile);
    if (hasDataFile(directory)) {
        kit::sqlite::datafile::checkJournals(file);
        if (QFileInfo::exists(file)) refuseExistingTablesIn(directory);
        throw kit::DatabaseError(
            u"В каталоге %1 уже есть файл базы данных %2. Копия пишется в новый файл: удалите этот файл или "
            u"укажите другой каталог. Ничего не изменено."_s.arg(directory, kit::engine().databaseFile));
    }
    QList<Copied> copied;
    buildAside(directory, [&](const QString& aside) {
        auto to = kit::Database::open(aside, kit::OpenMode::CreateIfMissing);
        copied = copyTables(from, *to);
    });
    return copied;
}

}  // namespace

QString createHelp() {
    return u"tarvelo-db create КАТАЛОГ|АДРЕС [--demo]\n"
           u"Создаёт в каталоге файл базы данных tarvelo.sqlite с таблицами postavshik, Tovar, Sklad,\n"
           u"Nakladnaya и pokupatel, или те же таблицы в пустой базе данных на сервере PostgreSQL по её\n"
           u"адресу (postgresql://пользователь@сервер/база). С --demo таблицы заполняются\n"
           u"демонстрационными данными. Если таблицы уже есть, ничего не меняется. На сервере\n"
           u"команду запускает роль, которой будет принадлежать офис, и не суперпользователь: функции\n"
           u"хранилища работают с правами владельца. Права клеркам даёт tarvelo-db grant."_s;
}

int create(const QStringList& args) {
    QStringList positional;
    bool demo = false;
    for (const QString& a : args) {
        if (a == u"--demo"_s)
            demo = true;
        else if (a.startsWith(u'-'))
            return badArguments(u"неизвестный ключ %1"_s.arg(a), createHelp());
        else
            positional.append(a);
    }
    if (positional.size() != 1) return badArguments(u"нужен один каталог или адрес"_s, createHelp());
    // An empty name would mean the current directory, which nobody asked for.
    if (positional.first().isEmpty()) return badArguments(u"пустое имя каталога"_s, createHelp());
    const QString location = prepared(locationOf(positional.first()));
    // A file that is there is the engine's to judge, and is refused unless it is an empty one of ours.
    if (kit::postgres::isServerAddress(location) || hasDataFile(location))
        data::createDatabase(location, demo);
    else
        buildAside(location, [&](const QString& aside) {
            try {
                data::createDatabase(aside, demo);
            } catch (const kit::DatabaseError& e) {
                // Made aside, the office is still the directory's.
                throw kit::DatabaseError(QString(e.text()).replace(aside, location), e.kind());
            }
        });
    out(demo ? u"База данных с демонстрационными данными создана в %1"_s.arg(shownLocation(location))
             : u"База данных создана в %1"_s.arg(shownLocation(location)));
    return 0;
}

QString upgradeHelp() {
    return u"tarvelo-db upgrade КАТАЛОГ|АДРЕС|ПСЕВДОНИМ\n"
           u"Добавляет в базу данных, сделанную прежней версией программы, то, чего в ней нет, и делает\n"
           u"заново удалённые или изменённые правила: правила хранилища и учёт изменений. Базу данных\n"
           u"на сервере обновляет её владелец: программа сама схему сервера не меняет и базу данных\n"
           u"прежней версии или без правил не открывает. Поле, тип которого изменён, называет и не трогает."_s;
}

int upgrade(const QStringList& args) {
    if (args.size() != 1 || args.first().isEmpty() || args.first().startsWith(u'-'))
        return badArguments(u"нужен один каталог, адрес или псевдоним"_s, upgradeHelp());
    const QString location = locationOrAlias(args.first());
    kit::Database::open(location, kit::OpenMode::Upgrade);
    out(u"База данных %1 приведена к этой версии программы"_s.arg(shownLocation(location)));
    return 0;
}

QString copyHelp() {
    return u"tarvelo-db copy ОТКУДА КУДА\n"
           u"Копирует все таблицы офиса: из каталога на сервер (чтобы перенести офис на сервер), с сервера\n"
           u"в каталог (резервная копия) или между любыми двумя каталогами, адресами и псевдонимами.\n"
           u"Копируется один момент источника; программы могут работать с ним и дальше. Там, куда\n"
           u"копируется, таблиц ещё быть не должно. Копия делается целиком или не делается вовсе."_s;
}

int copy(const QStringList& args) {
    if (args.size() != 2 || args.contains(QString()) || args[0].startsWith(u'-') || args[1].startsWith(u'-'))
        return badArguments(u"нужны два места: откуда и куда"_s, copyHelp());
    const QString fromLocation = locationOrAlias(args[0]), toLocation = locationOrAlias(args[1]);
    if (fromLocation == toLocation) return badArguments(u"источник и цель совпадают"_s, copyHelp());
    QElapsedTimer timer;
    timer.start();
    auto from = kit::Database::open(fromLocation, kit::OpenMode::Reading);
    const QList<Copied> copied = kit::postgres::isServerAddress(toLocation) ? copyToServer(*from, toLocation)
                                                                            : copyToDirectory(*from, toLocation);
    out(u"Офис скопирован из %1 в %2"_s.arg(shownLocation(fromLocation), shownLocation(toLocation)));
    for (const Copied& c : copied) out(u"  %1 %2"_s.arg(c.table, -12).arg(c.rows, 10));
    out(tool::timeTaken(timer.elapsed()));
    return 0;
}

}  // namespace office
