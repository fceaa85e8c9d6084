/*
 * Writes one Paradox table through pxlib: the constructor creates the file and its header, put
 * turns a row into one fixed-size record, and finish builds the primary index from the stored
 * records and closes the document. Text is encoded before pxlib sees it, by one encoder that
 * serves field names and values alike. After finish the writer holds no document, so rows must be
 * put before it.
 */
#include "ParadoxWriter.h"

#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;

namespace paradox {

namespace {

// A Paradox date counts days from 1 January of year 1.
constexpr qint64 kDateEpoch = 1721425;

// Gives the encoder's name for a code page: 1251 becomes "windows-1251", 866 becomes "IBM866". A
// number with no such encoding is caught by the constructor's isValid check.
QByteArray encodingOf(int codePage) {
    return codePage >= 1250 && codePage <= 1258 ? "windows-" + QByteArray::number(codePage)
                                                : "IBM" + QByteArray::number(codePage);
}

// Bytes a field takes in the record. put steps through the record by these sizes, so they must
// agree with the layout pxlib derives from fieldArray.
int sizeOf(const Field& f) {
    switch (f.type) {
        case Alpha:
        case Memo:
            return f.length;
        case Date:
        case Long:
            return 4;
        case Short:
            return 2;
        case Logical:
            return 1;
        case Bcd:
            return 17;
        default:
            return 8;
    }
}

void fail(const QString& path, const char* what) {
    throw std::runtime_error(QFileInfo(path).fileName().toStdString() + ": " + what);
}

// pxlib keeps the field array and frees it with the document, so it is allocated the C way.
pxfield_t* fieldArray(const QList<Field>& fields, int count, QStringEncoder& encoder) {
    // count may be less than the number of fields: finish passes the key fields alone for the
    // index.
    auto* array = static_cast<pxfield_t*>(std::calloc(count, sizeof(pxfield_t)));
    for (int i = 0; i < count; ++i) {
        const QByteArray name = encoder.encode(fields[i].name);
        array[i].px_fname = strdup(name.constData());
        array[i].px_ftype = fields[i].type;
        array[i].px_flen = fields[i].type == Bcd ? 17 : sizeOf(fields[i]);
        array[i].px_fdc = fields[i].decimals;
    }
    return array;
}

}  // namespace

TableWriter::TableWriter(const QString& path, const QList<Field>& fields, int codePage, int keyFields,
                         int headerCodePage)
    : path_(path), fields_(fields), keyFields_(keyFields), encoder_(encodingOf(codePage).constData()) {
    // Checked before pxlib is called, so an unknown code page leaves no file behind.
    if (!encoder_.isValid()) fail(path, "unknown code page");
    doc_ = PX_new();
    const int type = keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB;
    if (PX_create_file(doc_, fieldArray(fields, int(fields.size()), encoder_), int(fields.size()),
                       QFile::encodeName(path).constData(), type) < 0)
        fail(path, "PX_create_file failed");
    // This changes the number in the header alone; encoder_ goes on writing text in codePage.
    doc_->px_head->px_doscodepage = headerCodePage ? headerCodePage : codePage;
    if (keyFields > 0) PX_set_value(doc_, "numprimkeys", float(keyFields));
    record_.resize(PX_get_recordsize(doc_));
}

// An exception must not leave a destructor, so a failure here is dropped. Call finish directly to
// hear of it, as writeTable does.
TableWriter::~TableWriter() {
    try {
        finish();
    } catch (...) {
    }
}

void TableWriter::put(const Row& row) {
    if (row.size() != fields_.size()) fail(path_, "a row with the wrong number of values");
    // The buffer is reused, so without this a NULL or a short text would show bytes of the
    // previous row.
    record_.fill(0);
    char* data = record_.data();
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        const Value& v = row[i];
        const int size = sizeOf(f);
        if (std::holds_alternative<Null>(v)) {
            // NULL is a field of zero bytes.
        } else if (const auto* text = std::get_if<QString>(&v)) {
            // The limit is in encoded bytes, not in QString characters. In windows-1251 a Cyrillic
            // letter is one byte, so 17 of them fill an Alpha field of 17.
            QByteArray bytes = encoder_.encode(*text);
            if (bytes.size() > size) fail(path_, "a text longer than its field");
            std::memcpy(data, bytes.constData(), bytes.size());
        } else if (const auto* n = std::get_if<double>(&v)) {
            switch (f.type) {
                case Short:
                    PX_put_data_short(doc_, data, size, short(*n));
                    break;
                case Long:
                    PX_put_data_long(doc_, data, size, int(*n));
                    break;
                default:
                    if (std::isnan(*n))  // pxlib's writer garbles NaN; this is a NaN as Paradox keeps one
                        std::memcpy(data, "\xff\xf8\0\0\0\0\0\0", 8);
                    else
                        PX_put_data_double(doc_, data, size, *n);
                    break;
            }
        } else if (const auto* date = std::get_if<QDate>(&v)) {
            // 1 January of year 1 is Julian day 1721426 and gives 1; 29 February 2024 is 2460370
            // and gives 738945.
            PX_put_data_long(doc_, data, size, int(date->toJulianDay() - kDateEpoch));
        } else if (const auto* decimal = std::get_if<Decimal>(&v)) {
            // A copy, because pxlib takes a writable pointer and the row is const.
            QByteArray text = decimal->text;
            PX_put_data_bcd(doc_, data, f.decimals, text.data());
        } else if (const auto* logical = std::get_if<bool>(&v)) {
            PX_put_data_byte(doc_, data, size, *logical ? 1 : 0);
        }
        // NULL fields are stepped over too. In Sklad, SID takes 2 bytes, so StID starts at 2 and
        // SS at 10.
        data += size;
    }
    if (PX_put_record(doc_, record_.data()) < 0) fail(path_, "PX_put_record failed");
}

void TableWriter::finish() {
    if (!doc_) return;
    // Clearing doc_ first makes a later call, the destructor's included, do nothing even when this
    // one throws.
    pxdoc_t* doc = std::exchange(doc_, nullptr);
    if (keyFields_ > 0 && PX_get_num_records(doc) > 0) {
        QString indexPath = path_;
        // The index stands beside the table with its extension in matching case: Tovar.DB gets
        // Tovar.PX, tovar.db gets tovar.px.
        indexPath.replace(indexPath.size() - 2, 2, indexPath.endsWith(u"db"_s) ? u"px"_s : u"PX"_s);
        pxdoc_t* index = PX_new();
        const bool written = PX_create_file(index, fieldArray(fields_, keyFields_, encoder_), keyFields_,
                                            QFile::encodeName(indexPath).constData(), pxfFileTypPrimIndex) == 0 &&
                             PX_write_primary_index(doc, index) == 0;
        PX_delete(index);
        if (!written) {
            PX_delete(doc);
            fail(path_, "the primary index was not written");
        }
    }
    PX_delete(doc);
}

void writeTable(const QString& path, const QList<Field>& fields, const QList<Row>& rows, int codePage, int keyFields,
                int headerCodePage) {
    TableWriter writer(path, fields, codePage, keyFields, headerCodePage);
    for (const Row& row : rows) writer.put(row);
    writer.finish();
}

}  // namespace paradox
