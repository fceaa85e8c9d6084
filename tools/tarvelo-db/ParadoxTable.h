#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <cstdio>

#include "ParadoxLayout.h"

struct px_doc;

namespace import {

// One value as it comes out of a Paradox record, in the store's terms.
struct SourceValue {
    enum class Kind { Null, Number, Text, Date, Bad };
    Kind kind = Kind::Null;
    double number = 0;
    QString text;  // a text field's text; for a bad value, what was read
    QDate date;
    QString problem;  // why a bad value cannot come across
};

// A Paradox table file opened read-only through pxlib, once its layout has passed our own check.
// Every pxlib message goes to messages() rather than to stdout. Records are read a block at a time
// along the checked chain (pxlib's own read of a record takes the longer the further on it is);
// values are read with pxlib's per-type getters, around pxlib 0.6.8's faults.
class ParadoxTable {
public:
    using Field = ParadoxField;

    // codePage: the one given by the user, or empty for the header's own.
    ParadoxTable(const QString& path, const QString& codePage);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // Why the table cannot be read at all; empty when it can. Set before any record is read.
    const QString& problem() const { return problem_; }
    // What pxlib said since the last call.
    QStringList takeMessages();

    const QList<Field>& fields() const { return fields_; }
    int recordCount() const { return recordCount_; }

    // Reads the next record, from the first, into the table's buffer; false when there is none
    // left or its block does not read.
    bool next();
    SourceValue value(int field);

    static QString typeName(int type);
    static bool isMemo(int type);
    // What a field of the type reads as: Text, Number or Date; Bad for types that do not come across.
    static SourceValue::Kind kindOf(int type);

    // pxlib's error handler: the messages of the table whose doc it is.
    void addMessage(const QString& message) { messages_.append(message); }

private:
    QString decode(const char* bytes, qsizetype size);

    std::FILE* file_ = nullptr;
    px_doc* doc_ = nullptr;
    QString problem_;
    QStringList messages_;
    QList<Field> fields_;
    int recordCount_ = 0;
    QByteArray encoding_;
    QStringDecoder decoder_;
    QList<ParadoxBlock> blocks_;
    qsizetype nextBlock_ = 0;
    QByteArray block_;  // the records of the block being read
    int recordSize_ = 0;
    qsizetype recordAt_ = 0;  // where the record read last starts in it
    int leftInBlock_ = 0;     // records after it
};

}  // namespace import
