#include "kit/store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <map>

#include "kit/store/Aliases.h"
#include "kit/store/DataFile.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"
#include "kit/store/Statement.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

struct Registry {
    std::map<QString, std::unique_ptr<Database>> byName;  // keys in upper case
    std::map<QString, QString> namedAliases;
    QHash<QString, quint64> versions;  // by database file and table
    int connections = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

QString versionKey(const QString& directory, const QString& table) {
    return QDir(directory).absolutePath() + u'|' + table.toUpper();
}

QString aliasDirectory(const QString& alias) {
    auto dir = aliases::directory(alias);
    if (!dir) throw DatabaseError(u"Псевдоним %1 не определён (файл настройки %2)"_s.arg(alias, engine().configPath));
    if (!QFileInfo(*dir).isDir()) throw DatabaseError(u"Каталог %1 псевдонима %2 не существует"_s.arg(*dir, alias));
    return *dir;
}

}  // namespace

Database& Database::byName(const QString& name) {
    Registry& r = registry();
    const QString key = name.toUpper();
    if (auto it = r.byName.find(key); it != r.byName.end()) return *it->second;
    if (r.namedAliases.count(key)) return openNamed(name, r.namedAliases[key]);
    auto db = std::unique_ptr<Database>(new Database(u"alias %1"_s.arg(key), aliasDirectory(name), false));
    return *r.byName.emplace(key, std::move(db)).first->second;
}

Database& Database::openNamed(const QString& name, const QString& alias) {
    Registry& r = registry();
    const QString key = name.toUpper();
    r.namedAliases[key] = alias;
    if (auto it = r.byName.find(key); it != r.byName.end()) return *it->second;
    auto db = std::unique_ptr<Database>(new Database(u"named %1"_s.arg(key), aliasDirectory(alias), false));
    return *r.byName.emplace(key, std::move(db)).first->second;
}

std::unique_ptr<Database> Database::openDirectory(const QString& directory, bool create) {
    if (!QFileInfo(directory).isDir()) throw DatabaseError(u"Каталог %1 не существует"_s.arg(directory));
    return std::unique_ptr<Database>(new Database(u"directory %1"_s.arg(++registry().connections), directory, create));
}

void Database::closeAll() {
    Registry& r = registry();
    r.byName.clear();
    r.namedAliases.clear();
}

// Nothing is written to a data file before it is known to be a database with every table; only
// then does the connection set its journal and add the rules a file made by an earlier version
// lacks.
Database::Database(const QString& connectionName, const QString& directory, bool create)
    : connectionName_(connectionName), directory_(QDir(directory).absolutePath()) {
    const QString path = QDir(directory_).filePath(engine().databaseFile);
    const bool existing = !create || QFileInfo::exists(path);
    if (existing) datafile::checkPresent(path);
    connect(path);
    if (existing) {
        try {
            datafile::checkHeader(handle(), path);
        } catch (const DatabaseError& e) {
            refuseOpen(e.text());
        }
    }
    if (!create) checkTables();
    if (const QString why = datafile::whyNotWritable(path); !why.isEmpty())
        refuseOpen(u"База данных %1 недоступна для записи: %2."_s.arg(path, why));
    QSqlQuery q(db_);
    // Every committed change is synced to disk before the post returns.
    for (const QString& pragma :
         {u"PRAGMA journal_mode = WAL"_s, u"PRAGMA synchronous = FULL"_s, u"PRAGMA foreign_keys = OFF"_s})
        if (!q.exec(pragma)) refuseOpen(q.lastError());
    if (!create) addMissingRules();
}

Database::Database(const QString& connectionName, const Database& source)
    : connectionName_(connectionName), directory_(source.directory_), tables_(source.tables_) {
    connect(source.db_.databaseName());
}

std::unique_ptr<Database> Database::openReader() const {
    return std::unique_ptr<Database>(new Database(u"reader %1"_s.arg(++registry().connections), *this));
}

void Database::connect(const QString& path) {
    db_ = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName_);
    db_.setDatabaseName(path);
    db_.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!db_.open()) refuseOpen(db_.lastError());
}

void Database::checkTables() {
    // A damaged file fails here, before its tables are looked for one by one.
    QSqlQuery probe(db_);
    if (!probe.exec(u"SELECT count(*) FROM sqlite_schema"_s)) refuseOpen(probe.lastError());
    probe = QSqlQuery();
    for (const schema::Table& t : engine().tables) {
        try {
            table(t.name);
        } catch (const DatabaseError& e) {
            refuseOpen(e.text());
        }
    }
}

void Database::addMissingRules() {
    QStringList present;
    QSqlQuery q(db_);
    if (!q.exec(u"SELECT name FROM sqlite_schema"_s)) refuseOpen(q.lastError());
    while (q.next()) present.append(q.value(0).toString());
    QList<schema::Rule> missing;
    for (const schema::Rule& r : schema::rules(engine().tables, engine().links))
        if (!present.contains(r.name)) missing.append(r);
    if (missing.isEmpty()) return;
    write(engine().tables.first().name, [&] {
        for (const schema::Rule& r : missing)
            for (const QString& statement : r.statements)
                if (!q.exec(statement)) fail(q.lastError(), engine().tables.first().name);
    });
}

void Database::refuseOpen(const QSqlError& error) {
    const QString path = db_.databaseName();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString engineText = error.databaseText();
    switch (code) {
        case 5:
        case 6:
            refuseOpen(u"База данных %1 занята другой программой (файл заблокирован). Попробуйте позже."_s.arg(path));
        case 8:
        case 14:
            // A journal the engine cannot make beside the file fails as a file it cannot open.
            if (const QString why = datafile::whyNotWritable(path); !why.isEmpty())
                refuseOpen(u"База данных %1 недоступна для записи: %2."_s.arg(path, why));
            refuseOpen(u"Не удалось открыть базу данных %1: %2"_s.arg(path, engineText));
        case 11:
        case 26:
            refuseOpen(u"Файл базы данных %1 повреждён (%2). Файл не изменён."_s.arg(path, engineText));
        default:
            refuseOpen(u"Не удалось открыть базу данных %1: %2"_s.arg(path, engineText));
    }
}

void Database::refuseOpen(const QString& text) {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    throw DatabaseError(text);
}

sqlite3* Database::handle() {
    const QVariant v = db_.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

Statement& Database::prepared(const QString& sql, const QString& table) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(*this, sql, table)).first;
    it->second->reset();
    return *it->second;
}

Database::~Database() {
    statements_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

const TableInfo& Database::table(const QString& name) {
    const QString key = storeTableName(name).toUpper();
    if (auto it = tables_.constFind(key); it != tables_.constEnd()) return *it;
    auto info = readTableInfo(db_, storeTableName(name));
    if (!info) throw DatabaseError(u"Таблица %1 не найдена в базе данных каталога %2"_s.arg(name, directory_));
    return *tables_.insert(key, *info);
}

void Database::write(const QString& table, const std::function<void()>& change) {
    if (!db_.transaction()) fail(db_.lastError(), table);
    try {
        change();
    } catch (...) {
        db_.rollback();
        throw;
    }
    if (!db_.commit()) {
        const QSqlError error = db_.lastError();
        db_.rollback();
        fail(error, table);
    }
    touch(table);
}

void Database::fail(const QSqlError& error, const QString& table) {
    const QString engine = error.databaseText();
    const int code = error.nativeErrorCode().toInt() & 0xff;  // the primary result code
    const QString where = u"Таблица %1: "_s.arg(storeTableName(table));
    switch (code) {
        case 19:  // a constraint: the store's own rules say what was refused
            if (engine.startsWith(u"CHECK constraint failed: "_s)) throw DatabaseError(where + engine.mid(25));
            if (engine.contains(u"constraint failed"_s))
                throw DatabaseError(where + u"изменение отклонено правилом базы данных (%1)"_s.arg(engine));
            throw DatabaseError(engine);
        case 13:
            throw DatabaseError(where + u"нет места на диске, изменение не записано"_s);
        case 8:
            throw DatabaseError(where + u"база данных открыта только для чтения, изменение не записано"_s);
        case 5:
        case 6:
            throw DatabaseError(where + u"база данных занята другой программой, изменение не записано"_s);
        case 10:
            throw DatabaseError(where + u"ошибка ввода-вывода, изменение не записано (%1)"_s.arg(engine));
        case 11:
        case 26:
            throw DatabaseError(where + u"файл базы данных повреждён (%1)"_s.arg(engine));
        default:
            throw DatabaseError(where +
                                u"ошибка базы данных: %1"_s.arg(engine.isEmpty() ? error.text() : engineText(engine)));
    }
}

QString Database::engineText(const QString& text) {
    static const std::pair<QString, QString> known[] = {
        {u"no such table: "_s, u"нет таблицы "_s},
        {u"no such column: "_s, u"нет поля "_s},
        {u"ambiguous column name: "_s, u"поле названо неоднозначно: "_s},
        {u"no such function: "_s, u"нет функции "_s},
    };
    for (const auto& [english, russian] : known)
        if (text.startsWith(english)) return russian + text.mid(english.size());
    if (text.contains(u"syntax error"_s)) return u"синтаксическая ошибка (%1)"_s.arg(text);
    if (text.contains(u"incomplete input"_s)) return u"запрос не закончен"_s;
    return text;
}

// The ledger is read again only when another connection committed (the engine's data version
// moved) or this one wrote; otherwise asking costs nothing.
const Database::Ledger* Database::ledger(const QString& table) {
    Statement& dataVersion = prepared(u"PRAGMA data_version"_s, table);
    const quint64 version = dataVersion.step() ? dataVersion.value(0).toULongLong() : 0;
    dataVersion.reset();
    if (ledgerStale_ || version != ledgerDataVersion_) {
        ledgerStale_ = false;
        ledgerDataVersion_ = version;
        ledger_.clear();
        Statement* rows = nullptr;
        try {
            rows = &prepared(u"SELECT name, changes, rows FROM %1"_s.arg(sql::quoted(schema::kLedger)), table);
        } catch (const DatabaseError&) {
            return nullptr;  // a file the ledger has not reached: its tables are counted as they are
        }
        while (rows->step())
            ledger_.insert(rows->value(0).toString().toUpper(), {rows->value(1).toULongLong(), rows->value(2).toInt()});
        rows->reset();
    }
    const auto it = ledger_.constFind(storeTableName(table).toUpper());
    return it == ledger_.constEnd() ? nullptr : &*it;
}

quint64 Database::version(const QString& table) {
    if (const Ledger* l = ledger(table)) return l->changes;
    // A table the ledger does not keep (none do in a file opened before it had one): this
    // program's own writes, and any commit by another connection.
    return registry().versions.value(versionKey(directory_, storeTableName(table))) + (ledgerDataVersion_ << 32);
}

void Database::touch(const QString& table) {
    ledgerStale_ = true;
    ++registry().versions[versionKey(directory_, storeTableName(table))];
}

}  // namespace kit
