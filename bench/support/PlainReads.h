#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "support/PlainInvoiceWindow.h"

namespace bench {

// An invoice's place in the invoice window's order: its goods number, then its number.
struct Key {
    double ntid = 0, nid = 0;
};

// What the invoice figures stand beside: the reads and writes any program must make to show the
// invoice window's screens, with an engine's plain client API and no layer of ours between. Values
// come out as the window shows them.
class PlainReads {
public:
    virtual ~PlainReads() = default;

    // Whether another connection committed since last asked; the change ledger then tells which
    // tables.
    virtual bool othersCommitted() = 0;
    virtual void readLedger() = 0;

    // The first or last screen, or the one from a key on, in the window's order.
    virtual void first(InvoiceScreen& screen, int rows) = 0;
    virtual void last(InvoiceScreen& screen, int rows) = 0;
    virtual void at(Key key, InvoiceScreen& screen, int rows) = 0;
    // The panel's goods item and its first stock place; for an invoice without a goods number,
    // those without one, as the window's details show them.
    virtual void panel(InvoiceScreen& screen, std::optional<double> goods) = 0;

    // Durable writes, as the program's: a new invoice of a number, with the texts the figures type;
    // an invoice given the goods number 40000.
    virtual void insertInvoice(qint64 number) = 0;
    virtual void moveInvoice(double number) = 0;

    // Another program's commits: a buyer's telephone, the first invoice's sum.
    virtual void changeBuyer() = 0;
    virtual void changeFirstInvoice() = 0;
};

// Read: a connection that only reads, opened afresh for a window; Write: one that writes as the
// program does, kept for the run.
enum class Access { Read, Write };
using OpenReads = std::function<std::unique_ptr<PlainReads>(Access)>;

// The texts of values as the window shows them: a number, as money or not, and a day kept as an
// ISO text; empty for none.
QString numberText(std::optional<double> value, bool money);
QString dateText(const QString& iso);

// An invoice as an engine reads it, in the window's columns: its number, day (an ISO text), buyer,
// goods number, quantity, price and sum.
struct InvoiceValues {
    std::optional<double> number;
    QString day;
    std::optional<double> buyer, goods, quantity, price, sum;
};
// The invoice's texts added to the screen's rows: after them, or before them for a screen read
// from its end.
void addRow(InvoiceScreen& screen, const InvoiceValues& invoice, bool backwards);
// The panel's texts: a goods item's name and supply price; a stock place's quantity, selling price
// and sum.
QStringList goodsTexts(const QString& name, std::optional<double> price);
QStringList stockTexts(std::optional<double> quantity, std::optional<double> price, std::optional<double> sum);

}  // namespace bench
