#include "kit/store/Database.h"

#include <algorithm>
#include <map>

#include "kit/store/Aliases.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Engine.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

struct Registry {
    std::map<QString, std::unique_ptr<Database>> byName;  // keys in upper case
    std::map<QString, QString> namedAliases;
    QHash<QString, quint64> versions;  // by location and table
    int gestures = 0;                  // held now
    quint64 gesture = 0;               // the outermost held, numbered from 1
    std::function<void()> news;        // told of others' commits and of this program's writes
};

Registry& registry() {
    static Registry r;
    return r;
}

void tellNews() {
    if (registry().news) registry().news();
}

QString versionKey(const QString& location, const QString& table) { return location + u'|' + table.toUpper(); }

QString aliasLocation(const QString& alias) {
    auto location = aliases::location(alias);
    if (!location)
        throw DatabaseError(u"Псевдоним %1 не определён (файл настройки %2)"_s.arg(alias, engine().configPath));
    return *location;
}

}  // namespace

Database& Database::byName(const QString& name) {
    Registry& r = registry();
    const QString key = name.toUpper();
    if (auto it = r.byName.find(key); it != r.byName.end()) return *it->second;
    if (r.namedAliases.count(key)) return openNamed(name, r.namedAliases[key]);
    auto db = std::unique_ptr<Database>(new Database(aliasLocation(name), name, OpenMode::Existing));
    if (r.news) db->watchOthers();
    return *r.byName.emplace(key, std::move(db)).first->second;
}

Database& Database::openNamed(const QString& name, const QString& alias) {
    Registry& r = registry();
    const QString key = name.toUpper();
    r.namedAliases[key] = alias;
    if (auto it = r.byName.find(key); it != r.byName.end()) return *it->second;
    auto db = std::unique_ptr<Database>(new Database(aliasLocation(alias), alias, OpenMode::Existing));
    if (r.news) db->watchOthers();
    return *r.byName.emplace(key, std::move(db)).first->second;
}

std::unique_ptr<Database> Database::open(const QString& location, OpenMode mode) {
    return std::unique_ptr<Database>(new Database(location, {}, mode));
}

// References handed out by byName and openNamed are dead after this, so nothing may still be using
// them.
void Database::closeAll() {
    Registry& r = registry();
    r.byName.clear();
    r.namedAliases.clear();
}

void Database::followOthers(std::function<void()> news) {
    Registry& r = registry();
    const bool watching = bool(r.news);
    r.news = std::move(news);
    if (watching) return;
    for (auto& [name, db] : r.byName) db->watchOthers();
}

void Database::watchOthers() {
    connection_->watchOthers(tellNews);
}

// Nothing is written to the data before it is known to be the program's: data that is there is
// only read until its tables and their fields are checked (a store to be made, until it is known to
// hold none of them), and only then readied for writing, with the rules a store made by an earlier
// version lacks.
Database::Database(const QString& location, const QString& alias, OpenMode mode)
    : connection_(engine().connect(location, alias, mode)), location_(location) {
    if (mode == OpenMode::CreateIfMissing) {
        refuseTablesThere();
        connection_->startWriting();
        return;
    }
    checkTables();
    if (mode == OpenMode::Reading) {
        // A store of an earlier version may lack the ledger; only its writers add it.
        ledgerKept_ = hasTable(schema::kLedger);
        connection_->startReading();
        return;
    }
    connection_->startWriting();
    connection_->upgrade(engine().tables, engine().links);
}

// The location is copied too, so both connections build the same keys for the shared change
// counters.
Database::Database(std::unique_ptr<Connection> connection, const Database& source)
    : connection_(std::move(connection)), location_(source.location_), tables_(source.tables_) {}

Database::Database(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

std::unique_ptr<Database> Database::scratch() {
    if (!engine().scratch) throw DatabaseError(u"Хранилище не настроено: нет временной базы данных"_s);
    return std::unique_ptr<Database>(new Database(engine().scratch()));
}

std::unique_ptr<Database> Database::openReader() {
    return std::unique_ptr<Database>(new Database(connection_->openAnother(), *this));
}

// Statements must go while their connection is still open. The order of the members gives the same
// result; the explicit clear holds even if they are rearranged.
Database::~Database() { statements_.clear(); }

// Data without any of the tables is not the program's. A column changed by hand would store or
// order values otherwise than the clerk typed them (money rounded to a tenth, texts in another
// order than the keyset reads assume), so every column of the store's must be there as the store
// declares it.
void Database::checkTables() {
    const QList<schema::Table>& tables = engine().tables;
    if (std::none_of(tables.begin(), tables.end(), [this](const schema::Table& t) { return hasTable(t.name); }))
        throw DatabaseError(
            u"В базе данных %1 нет ни одной таблицы этой программы: это не её база данных. Ничего не "
            u"изменено."_s.arg(place()),
            Refusal::MissingTable);
    for (const schema::Table& t : tables) {
        const TableInfo& info = table(t.name);
        for (const schema::Column& c : t.columns) {
            const int i = info.columnIndex(c.name);
            if (i < 0)
                throw DatabaseError(
                    u"В таблице %1 базы данных %2 нет поля %3. База данных не изменена."_s.arg(t.name, place(), c.name),
                    Refusal::MissingTable);
            const QString wanted = connection_->dialect().declarationOf(c);
            if (info.declared.value(i).compare(wanted, Qt::CaseInsensitive) != 0)
                throw DatabaseError(
                    u"Таблица %1 базы данных %2 не такая, какой её делает программа: поле %3 имеет тип "
                    u"%4, а нужен %5. База данных не изменена."_s.arg(t.name, place(), c.name, info.declared.value(i),
                                                                      wanted));
        }
    }
}

void Database::refuseTablesThere() {
    QStringList existing;
    for (const schema::Table& t : engine().tables)
        if (hasTable(t.name)) existing.append(t.name);
    if (!existing.isEmpty())
        throw DatabaseError(
            u"В базе данных %1 уже есть таблицы: %2. Ничего не изменено."_s.arg(place(), existing.join(u", "_s)));
}

Statement& Database::prepared(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.emplace(sql, connection_->prepare(sql, Rows::Few)).first;
    it->second->reset();
    return *it->second;
}

std::unique_ptr<Statement> Database::prepare(const QString& sql, Rows rows) { return connection_->prepare(sql, rows); }

void Database::run(const QString& sql) { prepare(sql)->runToEnd(); }

QString Database::designName(const QString& table) {
    const schema::Table* t = schema::find(engine().tables, storeTableName(table));
    return t ? t->name : storeTableName(table);
}

const TableInfo& Database::table(const QString& name) {
    const QString key = storeTableName(name).toUpper();
    if (auto it = tables_.constFind(key); it != tables_.constEnd()) return *it;
    auto info = forTable(name, [&] { return connection_->tableInfo(storeTableName(name)); });
    if (!info)
        throw DatabaseError(u"Таблица %1 не найдена в базе данных %2"_s.arg(name, place()), Refusal::MissingTable);
    return *tables_.insert(key, *info);
}

// What the question read is kept: a server hands the start-up's reading of a table out once.
bool Database::hasTable(const QString& name) {
    const QString key = storeTableName(name).toUpper();
    if (tables_.contains(key)) return true;
    const std::optional<TableInfo> info = connection_->tableInfo(storeTableName(name));
    if (info) tables_.insert(key, *info);
    return info.has_value();
}

void Database::write(const QString& table, const std::function<void()>& change) {
    forTable(table, [&] { write(change); });
    touch(table);
}

void Database::write(const std::function<void()>& change) {
    connection_->begin(TransactionKind::Write);
    try {
        change();
        connection_->commit();
    } catch (...) {
        connection_->rollback();
        throw;
    }
    ledgerStale_ = true;
    // The program's other cursors over the table follow its own writes as they follow others'.
    tellNews();
}

Database::Gesture::Gesture() {
    if (registry().gestures++ == 0) ++registry().gesture;
}

Database::Gesture::~Gesture() { --registry().gestures; }

// The ledger is read again only when news came of another connection's commit to the table, or
// this one wrote; otherwise asking costs nothing.
const Database::Ledger* Database::ledger(const QString& table) {
    if (!ledgerKept_) return nullptr;
    const Registry& r = registry();
    const bool asked = r.gestures > 0 && gestureAsked_ == r.gesture;
    if (r.gestures > 0) gestureAsked_ = r.gesture;
    if (!asked) {
        const OthersCommits news = connection_->othersCommitted();
        if (news.any()) ++othersCommits_;
        if (news.allTables)
            ledgerStale_ = true;
        else
            staleTables_ += news.tables;
    }
    const QString key = storeTableName(table).toUpper();
    if (ledgerStale_ || staleTables_.contains(key)) {
        ledger_.clear();
        forTable(table, [&] {
            Statement& rows = prepared(u"SELECT name, changes, rows FROM %1"_s.arg(sql::quoted(schema::kLedger)));
            while (rows.step())
                ledger_.insert(rows.value(0).toString().toUpper(),
                               {rows.value(1).toULongLong(), rows.value(2).toInt()});
            rows.reset();
        });
        ledgerStale_ = false;
        staleTables_.clear();
    }
    const auto it = ledger_.constFind(key);
    return it == ledger_.constEnd() ? nullptr : &*it;
}

// Compare the result only for equality with an earlier one. Without a ledger row, commits by
// others fill the upper 32 bits and the program's writes the lower: 2 such commits and 3 writes
// give 2 × 4294967296 + 3 = 8589934595.
quint64 Database::version(const QString& table) {
    if (const Ledger* l = ledger(table)) return l->changes;
    // A table the ledger does not keep: this program's own writes, and any commit by another
    // connection.
    return registry().versions.value(versionKey(location_, storeTableName(table))) + (othersCommits_ << 32);
}

void Database::touch(const QString& table) {
    ledgerStale_ = true;
    ++registry().versions[versionKey(location_, storeTableName(table))];
}

}  // namespace kit
