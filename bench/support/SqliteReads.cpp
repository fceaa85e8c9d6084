/*
 * Serves the invoice window's reads and a few writes with prepared statements on a single SQLite
 * connection. The constructor compiles the reading statements, while insert and move are compiled
 * on first use. A read binds its parameters, steps, converts columns through numberOf() and
 * textOf(), then resets so that the statement can be bound again. screenOf() does this for the
 * invoice rows and panel() for the goods and stock beside them; insert and move go through
 * written().
 */
#include "support/SqliteReads.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "support/BenchSupport.h"
#include "support/PlainSqlite.h"

namespace bench {

namespace {

std::optional<double> numberOf(sqlite3_stmt* s, int column) {
    // sqlite3_column_double gives 0.0 for NULL, so the type is checked first to keep an absent
    // number apart from a real zero.
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(s, column);
}

QString textOf(sqlite3_stmt* s, int column) {
    // A NULL column gives a null pointer, which fromUtf8 turns into a null QString. The text is
    // copied here because SQLite's buffer does not outlive the next step or reset.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
}

// The invoice window's columns, then the rest of the statement.
std::string invoiceSelect(const char* rest) {
    // screenOf() reads these columns by position, from 0 for NID to 6 for NSum, so a change of
    // order here must be made there too.
    return std::string("SELECT NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum FROM Nakladnaya ") + rest;
}

class SqliteReads : public PlainReads, private PlainSqlite {
public:
    SqliteReads(const QByteArray& path, Access access)
        : PlainSqlite(path, access == Access::Write ? Mode::Write : Mode::Read),
          dataVersion_(prepare("PRAGMA data_version")),
          ledger_(prepare("SELECT changes, rows FROM kit_changes")),
          first_(prepare(invoiceSelect("ORDER BY NtID, NID LIMIT ?").c_str())),
          last_(prepare(invoiceSelect("ORDER BY NtID DESC, NID DESC LIMIT ?").c_str())),
          at_(prepare(invoiceSelect("WHERE (NtID, NID) >= (?, ?) ORDER BY NtID, NID LIMIT ?").c_str())),
          goods_(prepare("SELECT TName, TCena FROM Tovar WHERE TID = ? ORDER BY TID LIMIT 1")),
          stock_(prepare("SELECT \"SKol-vo\", SCena, SSum FROM Sklad WHERE StID = ? ORDER BY StID, SID LIMIT 1")),
          noGoods_(prepare("SELECT TName, TCena FROM Tovar WHERE TID IS NULL ORDER BY TID LIMIT 1")),
          noStock_(
              prepare("SELECT \"SKol-vo\", SCena, SSum FROM Sklad WHERE StID IS NULL ORDER BY StID, SID LIMIT 1")) {}
    ~SqliteReads() override {
        // This runs before the base destructor, as sqlite3_close refuses to close while statements
        // remain. insert_ and move_ may still be null, which sqlite3_finalize ignores.
        for (sqlite3_stmt* s :
             {dataVersion_, ledger_, first_, last_, at_, goods_, stock_, noGoods_, noStock_, insert_, move_})
            sqlite3_finalize(s);
    }

    // data_version moves when another connection commits, not on this connection's own commits.
    // Starting from -1, a first reading of 4 returns true, a second 4 false and a later 5 true.
    bool othersCommitted() override {
        sqlite3_step(dataVersion_);
        const long long now = sqlite3_column_int64(dataVersion_, 0);
        sqlite3_reset(dataVersion_);
        return std::exchange(dataVersionSeen_, now) != now;
    }
    void readLedger() override { readAll(ledger_); }

    void first(InvoiceScreen& screen, int rows) override { screenOf(first_, screen, rows, false); }
    void last(InvoiceScreen& screen, int rows) override { screenOf(last_, screen, rows, true); }
    void at(Key key, InvoiceScreen& screen, int rows) override {
        // Row values compare left to right: from the key (5, 10), rows (5, 10), (5, 11) and (6, 1)
        // qualify but (5, 9) does not. The key takes parameters 1 and 2, which moves the limit to
        // 3.
        sqlite3_bind_double(at_, 1, key.ntid);
        sqlite3_bind_double(at_, 2, key.nid);
        screenOf(at_, screen, rows, false, 3);
    }

    // The panel of an invoice without a goods number shows the records without one, as the
    // window's do.
    void panel(InvoiceScreen& screen, std::optional<double> goods) override {
        screen.goods.clear();
        screen.stock.clear();
        // "= NULL" matches no row, so an absent number needs the IS NULL statements, which have no
        // parameter to bind.
        sqlite3_stmt* item = goods ? goods_ : noGoods_;
        if (goods) sqlite3_bind_double(item, 1, *goods);
        if (sqlite3_step(item) == SQLITE_ROW) screen.goods = goodsTexts(textOf(item, 0), numberOf(item, 1));
        sqlite3_reset(item);
        sqlite3_stmt* stock = goods ? stock_ : noStock_;
        if (goods) sqlite3_bind_double(stock, 1, *goods);
        if (sqlite3_step(stock) == SQLITE_ROW)
            screen.stock = stockTexts(numberOf(stock, 0), numberOf(stock, 1), numberOf(stock, 2));
        sqlite3_reset(stock);
    }

    void insertInvoice(qint64 number) override {
        if (!insert_)
            insert_ = prepare(
                "INSERT INTO Nakladnaya (NID, NDate, NpokID, NtID, \"Nkol-vo\", NCena, NSum) "
                "VALUES (?, '2024-03-15', 7, 49999, 3, 120, 360)");
        sqlite3_bind_int64(insert_, 1, number);
        written(insert_, "reference insert");
    }
    void moveInvoice(double number) override {
        // The new NtID changes the invoice's place in the (NtID, NID) order. A number that matches
        // no row still ends in SQLITE_DONE.
        if (!move_) move_ = prepare("UPDATE Nakladnaya SET NtID = 40000 WHERE NID = ?");
        sqlite3_bind_double(move_, 1, number);
        written(move_, "reference update");
    }

    void changeBuyer() override { exec("UPDATE pokupatel SET PokTel = PokTel + 1 WHERE rowid = 1"); }
    void changeFirstInvoice() override {
        exec(
            "UPDATE Nakladnaya SET NSum = NSum + 1 WHERE rowid = (SELECT rowid FROM Nakladnaya ORDER BY NtID, NID "
            "LIMIT 1)");
    }

private:
    // backwards tells addRow() that rows arrive in descending order: of invoices 1 to 9 with a
    // limit of 3, last_ yields 9, 8, 7.
    void screenOf(sqlite3_stmt* s, InvoiceScreen& screen, int rows, bool backwards, int limitAt = 1) {
        sqlite3_bind_int(s, limitAt, rows);
        screen.rows.clear();
        while (sqlite3_step(s) == SQLITE_ROW)
            addRow(screen,
                   {numberOf(s, 0), textOf(s, 1), numberOf(s, 2), numberOf(s, 3), numberOf(s, 4), numberOf(s, 5),
                    numberOf(s, 6)},
                   backwards);
        sqlite3_reset(s);
    }

    // One statement in a transaction of its own that takes the write lock at once, as the program's.
    void written(sqlite3_stmt* s, const char* what) {
        exec("BEGIN IMMEDIATE");
        expect(sqlite3_step(s) == SQLITE_DONE, what);
        exec("COMMIT");
        sqlite3_reset(s);
    }

    sqlite3_stmt *dataVersion_, *ledger_, *first_, *last_, *at_, *goods_, *stock_, *noGoods_, *noStock_;
    sqlite3_stmt *insert_ = nullptr, *move_ = nullptr;
    long long dataVersionSeen_ = -1;
};

}  // namespace

std::unique_ptr<PlainReads> sqliteReads(const QByteArray& path, Access access) {
    return std::make_unique<SqliteReads>(path, access);
}

}  // namespace bench
