#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <variant>

struct px_doc;

// Paradox tables written with pxlib's own writer, for the import's tests and benchmark: records put
// in key order, then the primary index. Text is encoded here in the table's code page, since
// pxlib's recoding is not trusted.
namespace paradox {

// Field types, as pxlib numbers them.
enum Type : char {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Timestamp = 0x15,
    Bcd = 0x17,
};

struct Field {
    QString name;
    Type type;
    int length = 0;    // alpha: characters; memo: bytes kept in the record; others: their own size
    int decimals = 0;  // BCD: digits after the point
};

struct Null {};
// A number, a text, a date, a BCD number written as decimal text (Decimal), or NULL.
struct Decimal {
    QByteArray text;
};
using Value = std::variant<Null, double, QString, QDate, Decimal, bool>;
using Row = QList<Value>;

class TableWriter {
public:
    // keyFields: the leading fields that form the primary key (0: none, no .PX). The header names
    // headerCodePage when it is given, else the code page the text is written in.
    TableWriter(const QString& path, const QList<Field>& fields, int codePage, int keyFields = 1,
                int headerCodePage = 0);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void put(const Row& row);
    // Writes the primary index and closes the file; done by the destructor if not called.
    void finish();

private:
    QString path_;
    QList<Field> fields_;
    int keyFields_;
    px_doc* doc_ = nullptr;
    QStringEncoder encoder_;
    QByteArray record_;
};

// Writes a whole table at once.
void writeTable(const QString& path, const QList<Field>& fields, const QList<Row>& rows, int codePage,
                int keyFields = 1, int headerCodePage = 0);

}  // namespace paradox
