#include "support/PgReads.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

struct Sql {
    const char* name;
    const char* text;
};

#define INVOICE_COLUMNS "SELECT nid, ndate, npokid, ntid, \"nkol-vo\", ncena, nsum FROM nakladnaya "
#define INVOICE_ORDER "ORDER BY ntid NULLS FIRST, nid NULLS FIRST "

// The statements as the server's tables are named: in lower case, empty values first in the order,
// as the windows show them and the indexes hold them.
const Sql kLedger{"ledger", "SELECT changes, rows FROM kit_changes"};
const Sql kFirst{"first", INVOICE_COLUMNS INVOICE_ORDER "LIMIT $1"};
const Sql kLast{"last", INVOICE_COLUMNS "ORDER BY ntid DESC NULLS LAST, nid DESC NULLS LAST LIMIT $1"};
const Sql kAt{"at", INVOICE_COLUMNS "WHERE (ntid, nid) >= ($1, $2) " INVOICE_ORDER "LIMIT $3"};
const Sql kGoods{"goods", "SELECT tname, tcena FROM tovar WHERE tid = $1 LIMIT 1"};
const Sql kStock{
    "stock",
    "SELECT \"skol-vo\", scena, ssum FROM sklad WHERE stid = $1 ORDER BY stid NULLS FIRST, sid NULLS FIRST "
    "LIMIT 1"};
const Sql kInsert{"insert",
                  "INSERT INTO nakladnaya (nid, ndate, npokid, ntid, \"nkol-vo\", ncena, nsum) "
                  "VALUES ($1, '2024-03-15', 7, 49999, 3, 120, 360)"};
const Sql kMove{"move", "UPDATE nakladnaya SET ntid = 40000 WHERE nid = $1"};
const Sql kChangeBuyer{"buyer",
                       "UPDATE pokupatel SET poktel = poktel + 1 WHERE rowid = (SELECT min(rowid) FROM pokupatel)"};
const Sql kChangeFirst{"first_invoice",
                       "UPDATE nakladnaya SET nsum = nsum + 1 WHERE rowid = (SELECT rowid FROM "
                       "nakladnaya " INVOICE_ORDER "LIMIT 1)"};

QByteArray number(double value) { return QByteArray::number(value, 'g', 17); }

class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(r_); }
    std::optional<double> numberAt(int row, int column) const {
        if (PQgetisnull(r_, row, column)) return std::nullopt;
        return std::strtod(PQgetvalue(r_, row, column), nullptr);
    }
    QString textAt(int row, int column) const { return QString::fromUtf8(PQgetvalue(r_, row, column)); }

private:
    PGresult* r_;
};

class PgReads : public PlainReads {
public:
    PgReads(const QByteArray& uri, Access access) : prepared_(access == Access::Write) {
        const char* keys[] = {"dbname", "client_encoding", nullptr};
        const char* values[] = {uri.constData(), "UTF8", nullptr};
        connection_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(connection_) != CONNECTION_OK) fail("connect");
        // Other programs' commits are announced to a listening connection.
        checked(PQexec(connection_, "LISTEN kit_changes"), "LISTEN");
        if (prepared_)
            for (const Sql& s :
                 {kLedger, kFirst, kLast, kAt, kGoods, kStock, kInsert, kMove, kChangeBuyer, kChangeFirst})
                checked(PQprepare(connection_, s.name, s.text, 0, nullptr), s.name);
    }
    ~PgReads() override { PQfinish(connection_); }

    // The announcements come between the server's answers: one answer to an empty statement brings
    // every one of a commit made before it was asked.
    bool othersCommitted() override {
        PQclear(PQexec(connection_, ""));
        bool any = false;
        while (PGnotify* n = PQnotifies(connection_)) {
            any = true;
            PQfreemem(n);
        }
        return any;
    }
    void readLedger() override {
        const Result ledger = run(kLedger, {});
        for (int row = 0; row < ledger.rows(); ++row) sink_ += *ledger.numberAt(row, 0) + *ledger.numberAt(row, 1);
    }

    void first(InvoiceScreen& screen, int rows) override {
        screenOf(run(kFirst, {QByteArray::number(rows)}), screen, false);
    }
    void last(InvoiceScreen& screen, int rows) override {
        screenOf(run(kLast, {QByteArray::number(rows)}), screen, true);
    }
    void at(Key key, InvoiceScreen& screen, int rows) override {
        screenOf(run(kAt, {number(key.ntid), number(key.nid), QByteArray::number(rows)}), screen, false);
    }

    void panel(InvoiceScreen& screen, std::optional<double> goods) override {
        screen.goods.clear();
        screen.stock.clear();
        if (!goods) return;
        const Result item = run(kGoods, {number(*goods)});
        if (item.rows()) screen.goods = {item.textAt(0, 0), numberText(item.numberAt(0, 1), true)};
        const Result stock = run(kStock, {number(*goods)});
        if (stock.rows())
            screen.stock = {numberText(stock.numberAt(0, 0), false), numberText(stock.numberAt(0, 1), true),
                            numberText(stock.numberAt(0, 2), true)};
    }

    // A statement outside a transaction commits by itself, durably when it returns.
    void insertInvoice(qint64 number) override { run(kInsert, {QByteArray::number(number)}); }
    void moveInvoice(double invoice) override { run(kMove, {number(invoice)}); }
    void changeBuyer() override { run(kChangeBuyer, {}); }
    void changeFirstInvoice() override { run(kChangeFirst, {}); }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("reference " + what + ": " + PQerrorMessage(connection_));
    }
    PGresult* checked(PGresult* r, const char* what) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            PQclear(r);
            fail(what);
        }
        return r;
    }

    Result run(const Sql& sql, std::initializer_list<QByteArray> values) {
        std::vector<const char*> pointers;
        for (const QByteArray& v : values) pointers.push_back(v.constData());
        const int n = int(pointers.size());
        return Result(
            checked(prepared_ ? PQexecPrepared(connection_, sql.name, n, pointers.data(), nullptr, nullptr, 0)
                              : PQexecParams(connection_, sql.text, n, nullptr, pointers.data(), nullptr, nullptr, 0),
                    sql.name));
    }

    void screenOf(const Result& r, InvoiceScreen& screen, bool backwards) {
        screen.rows.clear();
        for (int i = 0; i < r.rows(); ++i) {
            QStringList row = {numberText(r.numberAt(i, 0), false), dateText(r.textAt(i, 1)),
                               numberText(r.numberAt(i, 2), false), numberText(r.numberAt(i, 3), false),
                               numberText(r.numberAt(i, 4), false), numberText(r.numberAt(i, 5), true),
                               numberText(r.numberAt(i, 6), true)};
            if (backwards)
                screen.rows.prepend(row);
            else
                screen.rows.append(row);
        }
    }

    pg_conn* connection_;
    bool prepared_;
    double sink_ = 0;
};

}  // namespace

std::unique_ptr<PlainReads> pgReads(const QByteArray& uri, Access access) {
    return std::make_unique<PgReads>(uri, access);
}

}  // namespace bench
