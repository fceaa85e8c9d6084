#include "support/PgReads.h"

#include <libpq-fe.h>

#include <QHash>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

// The statements as the server's tables are named: in lower case, empty values first in the order,
// as the windows show them and the indexes hold them. A screen's row count is written into the
// statement, so that the server keeps one plan for it.
const QByteArray kColumns = "SELECT nid, ndate, npokid, ntid, \"nkol-vo\", ncena, nsum FROM nakladnaya ";
const QByteArray kOrder = "ORDER BY ntid NULLS FIRST, nid NULLS FIRST ";

QByteArray first(int rows) { return kColumns + kOrder + "LIMIT " + QByteArray::number(rows); }
QByteArray last(int rows) {
    return kColumns + "ORDER BY ntid DESC NULLS LAST, nid DESC NULLS LAST LIMIT " + QByteArray::number(rows);
}
QByteArray at(int rows) {
    return kColumns + "WHERE (ntid, nid) >= ($1, $2) " + kOrder + "LIMIT " + QByteArray::number(rows);
}

const QByteArray kLedger = "SELECT changes, rows FROM kit_changes";
// The panel of an invoice without a goods number shows the records without one, as the window's do.
const QByteArray kGoods = "SELECT tname, tcena FROM tovar WHERE tid = $1 LIMIT 1";
const QByteArray kNoGoods = "SELECT tname, tcena FROM tovar WHERE tid IS NULL LIMIT 1";
const QByteArray kStock =
    "SELECT \"skol-vo\", scena, ssum FROM sklad WHERE stid = $1 ORDER BY stid NULLS FIRST, sid NULLS FIRST LIMIT 1";
const QByteArray kNoStock =
    "SELECT \"skol-vo\", scena, ssum FROM sklad WHERE stid IS NULL ORDER BY stid NULLS FIRST, sid NULLS FIRST LIMIT 1";
const QByteArray kInsert =
    "INSERT INTO nakladnaya (nid, ndate, npokid, ntid, \"nkol-vo\", ncena, nsum) "
    "VALUES ($1, '2024-03-15', 7, 49999, 3, 120, 360)";
const QByteArray kMove = "UPDATE nakladnaya SET ntid = 40000 WHERE nid = $1";
const QByteArray kChangeBuyer =
    "UPDATE pokupatel SET poktel = poktel + 1 WHERE rowid = (SELECT min(rowid) FROM pokupatel)";
const QByteArray kChangeFirst =
    "UPDATE nakladnaya SET nsum = nsum + 1 WHERE rowid = (SELECT rowid FROM nakladnaya " + kOrder + "LIMIT 1)";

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
    PgReads(const QByteArray& uri, Access access) : prepare_(access == Access::Write) {
        const char* keys[] = {"dbname", "client_encoding", nullptr};
        const char* values[] = {uri.constData(), "UTF8", nullptr};
        connection_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(connection_) != CONNECTION_OK) fail("connect");
        // Other programs' commits are announced to a listening connection.
        checked(PQexec(connection_, "LISTEN kit_changes"), "LISTEN");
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

    void first(InvoiceScreen& screen, int rows) override { screenOf(run(bench::first(rows), {}), screen, false); }
    void last(InvoiceScreen& screen, int rows) override { screenOf(run(bench::last(rows), {}), screen, true); }
    void at(Key key, InvoiceScreen& screen, int rows) override {
        screenOf(run(bench::at(rows), {number(key.ntid), number(key.nid)}), screen, false);
    }

    void panel(InvoiceScreen& screen, std::optional<double> goods) override {
        const Result item = goods ? run(kGoods, {number(*goods)}) : run(kNoGoods, {});
        screen.goods.clear();
        if (item.rows()) screen.goods = goodsTexts(item.textAt(0, 0), item.numberAt(0, 1));
        const Result stock = goods ? run(kStock, {number(*goods)}) : run(kNoStock, {});
        screen.stock.clear();
        if (stock.rows()) screen.stock = stockTexts(stock.numberAt(0, 0), stock.numberAt(0, 1), stock.numberAt(0, 2));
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

    // A writer's statement is prepared at its first run and kept; a reader, opened for one screen,
    // sends it with its text.
    Result run(const QByteArray& sql, std::initializer_list<QByteArray> values) {
        std::vector<const char*> pointers;
        for (const QByteArray& v : values) pointers.push_back(v.constData());
        const int n = int(pointers.size());
        if (!prepare_)
            return Result(
                checked(PQexecParams(connection_, sql.constData(), n, nullptr, pointers.data(), nullptr, nullptr, 0),
                        sql.constData()));
        QByteArray& name = names_[sql];
        if (name.isEmpty()) {
            name = "s" + QByteArray::number(names_.size());
            checked(PQprepare(connection_, name.constData(), sql.constData(), 0, nullptr), sql.constData());
        }
        return Result(checked(PQexecPrepared(connection_, name.constData(), n, pointers.data(), nullptr, nullptr, 0),
                              sql.constData()));
    }

    void screenOf(const Result& r, InvoiceScreen& screen, bool backwards) {
        screen.rows.clear();
        for (int i = 0; i < r.rows(); ++i)
            addRow(screen,
                   {r.numberAt(i, 0), r.textAt(i, 1), r.numberAt(i, 2), r.numberAt(i, 3), r.numberAt(i, 4),
                    r.numberAt(i, 5), r.numberAt(i, 6)},
                   backwards);
    }

    pg_conn* connection_;
    bool prepare_;
    QHash<QByteArray, QByteArray> names_;  // of the prepared statements, by their text
    double sink_ = 0;
};

}  // namespace

std::unique_ptr<PlainReads> pgReads(const QByteArray& uri, Access access) {
    return std::make_unique<PgReads>(uri, access);
}

}  // namespace bench
