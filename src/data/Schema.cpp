/*
 * Holds the store's design as plain data and builds a database from it. The lists of tables and
 * links are turned into statements by the database's own dialect, so the design itself names no
 * SQL. Creation and the optional demo rows share one write, and a failure there comes back with
 * the database's place added to the message.
 */
#include "data/Schema.h"

#include <QStringList>
#include <stdexcept>

#include "data/DemoData.h"
#include "kit/store/Database.h"
#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;
using kit::FieldType;

namespace data {

namespace {

kit::schema::Column number(const QString& name) { return {name, FieldType::Float}; }
kit::schema::Column money(const QString& name) { return {name, FieldType::Currency}; }
kit::schema::Column date(const QString& name) { return {name, FieldType::Date}; }
kit::schema::Column text(const QString& name, int size) { return {name, FieldType::String, size}; }

}  // namespace

// Each entry gives the table name, its columns, the primary key and the further indexes, an index
// being a name with its fields. Windows select indexes by these names, as the invoice window does
// with StID, so renaming one breaks them. Sklad's key is the pair SID and StID: one SID may recur
// with different goods. Nakladnaya stands before pokupatel, to which it links, so the order is not
// one of dependency.
QList<kit::schema::Table> tables() {
    return {
        {u"postavshik"_s,
         {number(u"PID"_s), text(u"PName1"_s, 17), text(u"PName2"_s, 13), text(u"PName3"_s, 12), text(u"PAdress"_s, 30),
          number(u"PTel"_s), number(u"PRekv"_s), text(u"PEMail"_s, 17)},
         {u"PID"_s},
         {}},
        {u"Tovar"_s,
         {number(u"TID"_s), text(u"TName"_s, 35), text(u"TEdIzm"_s, 4), number(u"TKol-vo"_s), money(u"TCena"_s),
          number(u"TPID"_s), money(u"TSum"_s)},
         {u"TID"_s},
         {{u"TPID"_s, {u"TPID"_s}}}},
        {u"Sklad"_s,
         {number(u"SID"_s), number(u"StID"_s), number(u"SS"_s), number(u"SKol-vo"_s), money(u"SCena"_s),
          money(u"SSum"_s)},
         {u"SID"_s, u"StID"_s},
         {{u"StID"_s, {u"StID"_s}}}},
        {u"Nakladnaya"_s,
         {number(u"NID"_s), date(u"NDate"_s), number(u"NpokID"_s), number(u"NtID"_s), number(u"Nkol-vo"_s),
          money(u"NCena"_s), money(u"NSum"_s)},
         {u"NID"_s},
         {{u"NtID"_s, {u"NtID"_s}}, {u"NpokID"_s, {u"NpokID"_s}}}},
        {u"pokupatel"_s,
         {number(u"PokID"_s), text(u"PokName1"_s, 16), text(u"PokName2"_s, 10), text(u"PokName3"_s, 20),
          text(u"PokAdress"_s, 30), number(u"PokRekv"_s), text(u"PokPay"_s, 6), number(u"PokTel"_s),
          text(u"PokEMail"_s, 17)},
         {u"PokID"_s},
         {}},
    };
}

// Reads as child table, child field, parent table, parent key: Tovar.TPID holds a postavshik.PID.
// Each child field here also has an index in tables().
QList<kit::schema::Link> links() {
    return {
        {u"Tovar"_s, u"TPID"_s, u"postavshik"_s, u"PID"_s},
        {u"Sklad"_s, u"StID"_s, u"Tovar"_s, u"TID"_s},
        {u"Nakladnaya"_s, u"NtID"_s, u"Tovar"_s, u"TID"_s},
        {u"Nakladnaya"_s, u"NpokID"_s, u"pokupatel"_s, u"PokID"_s},
    };
}

void createDatabase(const QString& directory, bool demo) {
    auto db = kit::Database::open(directory, kit::OpenMode::CreateIfMissing);
    try {
        // The tables must exist before the demo rows go in, and both belong to the same write, so
        // a refused insert undoes the tables too.
        db->write([&] {
            for (const QString& statement : db->dialect().createStatements(tables(), links())) db->run(statement);
            if (demo) fillDemoData(*db);
        });
    } catch (const kit::DatabaseError& e) {
        // The kind is passed on unchanged, so callers can still tell failures apart. Errors from
        // open arise before the try and keep their own text.
        throw kit::DatabaseError(u"Таблицы в базе данных %1 не созданы: %2"_s.arg(db->place(), e.text()), e.kind());
    }
}

}  // namespace data
