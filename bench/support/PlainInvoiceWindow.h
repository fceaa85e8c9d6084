#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QTableView;

namespace bench {

// What the invoice window shows: the grid's rows as texts, which of them is current, the texts of
// the goods-and-stock panel and the calendar's day.
struct InvoiceScreen {
    QList<QStringList> rows;  // the seven fields of each row, as the grid shows them
    int current = 0;
    QStringList goods;  // name and supply price
    QStringList stock;  // quantity, selling price and sum
    QDate day;
};

// The rows of a screen, held as texts; a plain view's model.
class TextRows : public QAbstractTableModel {
public:
    explicit TextRows(QStringList titles) : titles_(std::move(titles)) {}
    int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(titles_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Rows of the same number change in place; another number is a new set of rows.
    void setRows(const QList<QStringList>& rows);

private:
    QStringList titles_;
    QList<QStringList> rows_;
};

// The invoice window's screen drawn by plain Qt widgets, the least painting that shows it: the
// same captions, edits, buttons, grid and calendar in the same places and colours, a plain table
// view over the texts of its rows and a plain month calendar.
class PlainInvoiceWindow : public QWidget {
public:
    // The grid's columns as wide as the window's.
    PlainInvoiceWindow(QSize size, const QList<int>& columnWidths);
    // Sets what changed: the rows, the current row, the edits' texts and the calendar's day.
    void show(const InvoiceScreen& screen);

private:
    TextRows rows_;
    QTableView* grid_;
    QList<QLineEdit*> edits_;  // the invoice's seven, then the panel's five
    QCalendarWidget* calendar_;
};

}  // namespace bench
