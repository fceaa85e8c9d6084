#include "Office.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "Location.h"
#include "Progress.h"
#include "ToolOutput.h"
#include "data/Schema.h"
#include "data/Store.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/ReadTransaction.h"
#include "kit/store/SqlText.h"
#include "kit/store/postgres/PgAddress.h"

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

struct Copied {
    QString table;
    qint64 rows;
};

// One table of the source's moment into the target's new table, its rows in the order they came.
Copied copyTable(kit::Database& from, kit::Database& to, const QString& table, Progress& progress) {
    const kit::TableInfo& source = from.table(table);
    const kit::TableInfo& target = to.table(table);
    QStringList names;
    for (const kit::ColumnInfo& c : target.columns) {
        const int column = source.columnIndex(c.name);
        if (column < 0) throw kit::DatabaseError(u"в таблице %1 источника нет поля %2"_s.arg(table, c.name));
        names.append(kit::sql::quoted(source.columns[column].name));
    }
    const qint64 total = progressTotal(from, table);
    auto rows = from.prepare(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(names.join(u", "_s), kit::sql::quoted(source.name),
                                                                    from.dialect().rowid()),
                             kit::Rows::Many);
    BatchInsert insert(to, target);
    qint64 done = 0;
    const QString label = u"Копирование таблицы %1"_s.arg(table);
    progress.show(label, 0, total);
    while (rows->step()) {
        QVariantList values;
        for (int c = 0; c < target.columns.size(); ++c) values.append(rows->value(c));
        insert.add(values);
        progress.show(label, ++done, std::max(total, done));
    }
    insert.flush();
    progress.show(label, done, done);
    return {table, done};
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
            copied.append(kit::Database::forTable(t.name, [&] { return copyTable(from, to, t.name, progress); }));
    });
    return copied;
}

}  // namespace

QString createHelp() {
    return u"tarvelo-db create КАТАЛОГ|АДРЕС [--demo]\n"
           u"Создаёт в каталоге файл базы данных tarvelo.sqlite с таблицами postavshik, Tovar, Sklad,\n"
           u"Nakladnaya и pokupatel, или те же таблицы в пустой базе данных на сервере PostgreSQL по её\n"
           u"адресу (postgresql://пользователь@сервер/база). С --demo таблицы заполняются\n"
           u"демонстрационными данными. Если таблицы уже есть, ничего не меняется."_s;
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
    data::createDatabase(location, demo);
    out(demo ? u"База данных с демонстрационными данными создана в %1"_s.arg(shownLocation(location))
             : u"База данных создана в %1"_s.arg(shownLocation(location)));
    return 0;
}

QString upgradeHelp() {
    return u"tarvelo-db upgrade КАТАЛОГ|АДРЕС|ПСЕВДОНИМ\n"
           u"Добавляет в базу данных, сделанную прежней версией программы, то, чего в ней нет: правила\n"
           u"хранилища и учёт изменений. Базу данных на сервере обновляет её владелец: программа сама\n"
           u"схему сервера не меняет и базу данных прежней версии не открывает."_s;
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
    auto from = kit::Database::open(fromLocation, kit::OpenMode::Existing);
    const QString file = QDir(toLocation).filePath(kit::engine().databaseFile);
    const bool newFile = !kit::postgres::isServerAddress(toLocation) && !QFileInfo::exists(file);
    QList<Copied> copied;
    {
        auto to = kit::Database::open(prepared(toLocation), kit::OpenMode::CreateIfMissing);
        QStringList existing;
        for (const kit::schema::Table& t : kit::engine().tables)
            if (to->hasTable(t.name)) existing.append(t.name);
        if (!existing.isEmpty())
            throw kit::DatabaseError(u"В базе данных %1 уже есть таблицы: %2. Ничего не изменено."_s.arg(
                to->place(), existing.join(u", "_s)));
        try {
            copied = copyTables(*from, *to);
        } catch (...) {
            to.reset();
            // All or nothing: a file made for the copy goes with it.
            if (newFile) QFile::remove(file);
            throw;
        }
    }
    out(u"Офис скопирован из %1 в %2"_s.arg(shownLocation(fromLocation), shownLocation(toLocation)));
    for (const Copied& c : copied) out(u"  %1 %2"_s.arg(c.table, -12).arg(c.rows, 10));
    out(tool::timeTaken(timer.elapsed()));
    return 0;
}

}  // namespace office
