#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>

namespace import {

// One field of a Paradox table, as its header describes it.
struct ParadoxField {
    QString name;
    int type = 0;  // the type byte, pxf… of paradox.h
    int length = 0;
    int decimals = 0;  // BCD: digits after the point
    int offset = 0;    // where it starts in the record
};

// A data block's records, where the block chain puts them.
struct ParadoxBlock {
    qint64 start = 0;  // the file offset of its first record
    int records = 0;
};

// What a Paradox table file says of itself: its header's figures, its fields and the chain of its
// data blocks, read by us and checked against each other and against the file's size. pxlib 0.6.8
// trusts them: where they disagree it reads past its buffers, reads memory it never filled or
// follows a ring of blocks for ever, so no table goes to pxlib before its layout has passed.
struct ParadoxLayout {
    QString problem;  // why the table cannot be read; empty when it can
    // A file type, block size or version that pxlib refuses itself, saying why; nothing else is read.
    bool leftToPxlib = false;
    QByteArray encoding;  // Qt's name of the encoding its text is read in
    int recordSize = 0;
    int records = 0;  // as counted in the data blocks, which the header agrees with
    QList<ParadoxField> fields;
    QList<ParadoxBlock> blocks;  // in the order of the chain, which is the order of the records
};

// file: the table, open for reading; size: its size in bytes; codePage: the one given by the user,
// or empty for the header's own.
ParadoxLayout readLayout(std::FILE* file, qint64 size, const QString& codePage);

// The Qt name of the encoding for a Paradox header's code page number (866 → IBM866,
// 1251 → windows-1251), or the name itself when it is not a number.
QByteArray encodingName(const QString& codePage);

}  // namespace import
