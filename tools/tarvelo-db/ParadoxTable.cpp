/*
 * Opens a Paradox table, walks its records and turns their fields into typed values or into bad
 * ones with a reason. The constructor runs readLayout before pxlib sees the file, and copies the
 * fields, encoding and block chain into the object as its checks pass. After that next() loads
 * whole blocks straight from the file and moves a position through them, and value() decodes one
 * field at that position. A caller therefore looks at problem() first, then calls next() before
 * value(). What pxlib reports, by handler or on stderr, gathers in one message list until it is
 * taken.
 */
#include "ParadoxTable.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;

namespace import {

namespace {

// A Paradox date counts days from 1 January of year 1; this is that day's Julian day less one.
constexpr qint64 kDateEpoch = 1721425;

// The last argument is the table that the constructor gave PX_new3 as user data, so a message
// finds its own table without any global state.
void collect(pxdoc_t*, int level, const char* message, void* table) {
    const QString text = QString::fromLocal8Bit(message).trimmed();
    static_cast<ParadoxTable*>(table)->addMessage(level == PX_Warning ? u"предупреждение pxlib: "_s + text
                                                                      : u"pxlib: "_s + text);
}

// Paradox writes NULL as a field of zero bytes; every value, zero included, has its top bit set.
bool allZero(const char* bytes, int size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

// A decimal number as 0.DIGITS × 10^exponent, without leading or trailing zeros.
struct Decimal {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
    bool operator==(const Decimal&) const = default;
};

// Brings different spellings of one number to the same form, so that == can compare them.
// "-012.50" loses its sign and point to become "01250" with the point at 3; dropping the leading
// zero gives "1250" and 2, dropping the trailing one "125", so the result is -0.125 × 10^2.
Decimal decimalOf(QByteArray s) {
    Decimal d;
    int exponent = 0;
    if (const qsizetype e = s.indexOf('e'); e >= 0) {
        exponent = s.mid(e + 1).toInt();
        s.truncate(e);
    }
    if (s.startsWith('-') || s.startsWith('+')) {
        d.negative = s.startsWith('-');
        s.remove(0, 1);
    }
    // The count of digits before the point; a number written without one has all its digits there.
    qsizetype point = s.indexOf('.');
    if (point < 0)
        point = s.size();
    else
        s.remove(point, 1);
    qsizetype lead = 0;
    while (lead < s.size() && s[lead] == '0') ++lead;
    s.remove(0, lead);
    // Each leading zero removed moves the point one place left, and it may go below zero: 0.05
    // becomes "5" with exponent -1.
    point -= lead;
    while (s.endsWith('0')) s.chop(1);
    // Zero has no digits left, so its sign and exponent are dropped and 0, 0.00 and 0e5 compare
    // equal.
    if (s.isEmpty()) return {};
    d.digits = s;
    d.exponent = int(point) + exponent;
    return d;
}

// True when the double is the decimal number exactly as written, every digit kept.
bool keepsAllDigits(const QByteArray& decimal, double value) {
    char shortest[32];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
    Decimal written = decimalOf(decimal), kept = decimalOf(QByteArray(shortest, end - shortest));
    if (written.digits.isEmpty()) written.negative = kept.negative;  // -0 is 0
    return written == kept;
}

// pxlib 0.6.8 prints some warnings on stderr itself, past the error handler, while it opens a
// file; they are caught here for the report.
class StderrCatch {
public:
    // Descriptor 2 itself is redirected, so while this lives it catches what the whole process
    // writes to stderr. The flush sends earlier text to the real stderr first. If the temporary
    // file or the dup fails, nothing is redirected.
    StderrCatch() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCatch() {
        restore();
        if (file_) std::fclose(file_);
    }
    StderrCatch(const StderrCatch&) = delete;
    StderrCatch& operator=(const StderrCatch&) = delete;

    // Ends the catch before reading, so a later message goes to the real stderr again.
    QStringList lines() {
        restore();
        if (!file_) return {};
        QByteArray text;
        // The redirected descriptor shares its file position with file_, which therefore stands
        // after the text just written.
        std::rewind(file_);
        char chunk[512];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text.append(chunk, qsizetype(n));
        QStringList lines;
        for (const QByteArray& line : text.split('\n'))
            if (!line.trimmed().isEmpty()) lines.append(QString::fromLocal8Bit(line.trimmed()));
        return lines;
    }

private:
    // May run twice, from lines() and from the destructor: saved_ goes back to -1 once stderr is
    // restored. The flush comes before the switch so that buffered text still lands in the
    // temporary file.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

SourceValue bad(const QString& shown, const QString& problem) {
    SourceValue v;
    v.kind = SourceValue::Kind::Bad;
    v.text = shown;
    v.problem = problem;
    return v;
}

SourceValue number(double n) {
    if (std::isnan(n)) return bad(u"NaN"_s, u"это не число"_s);
    if (std::isinf(n)) return bad(QString::number(n), u"бесконечное число"_s);
    SourceValue v;
    v.kind = SourceValue::Kind::Number;
    v.number = n;
    return v;
}

}  // namespace

// Each early return leaves the reason in problem_ and the block list empty, so next() on a refused
// table gives no record.
ParadoxTable::ParadoxTable(const QString& path, const QString& codePage) {
    if (!QFileInfo(path).isFile()) {
        problem_ = u"файл не найден"_s;
        return;
    }
    // Read-only: pxlib's own PX_open_file opens for writing, which read-only media refuse.
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    struct stat status {};
    if (!file_ || ::fstat(::fileno(file_), &status) != 0) {
        problem_ = u"файл не открывается для чтения: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const ParadoxLayout layout = readLayout(file_, status.st_size, codePage);
    if (!layout.problem.isEmpty()) {
        problem_ = layout.problem;
        return;
    }
    // pxlib keeps this object's address for its messages, one reason the class cannot be copied.
    doc_ = PX_new3(collect, nullptr, nullptr, nullptr, this);
    StderrCatch printed;
    const bool opened = doc_ && PX_open_fp(doc_, file_) == 0;
    for (const QString& line : printed.lines()) addMessage(u"pxlib: "_s + line);
    // A layout left to pxlib has no fields or blocks read, so the table is refused even if pxlib
    // opens it.
    if (!opened || layout.leftToPxlib) {
        problem_ = u"файл не читается как таблица Paradox"_s;
        return;
    }
    encoding_ = layout.encoding;
    // Each value is decoded on its own: a bad byte in one says nothing of the next.
    decoder_ = QStringDecoder(encoding_.constData(), QStringConverter::Flag::Stateless);
    recordCount_ = layout.records;
    fields_ = layout.fields;
    // pxlib 0.6.8 aborts the process on some memo files, so a memo table is refused before one is opened.
    for (const Field& f : std::as_const(fields_))
        if (isMemo(f.type)) {
            problem_ = u"поле %1 имеет тип %2; таблицы с такими полями не переносятся (файл .MB не читается)"_s.arg(
                f.name, typeName(f.type));
            return;
        }
    blocks_ = layout.blocks;
    recordSize_ = layout.recordSize;
}

// The pxlib document goes before the file it was opened on.
ParadoxTable::~ParadoxTable() {
    if (doc_) {
        PX_close(doc_);
        PX_delete(doc_);
    }
    if (file_) std::fclose(file_);
}

QStringList ParadoxTable::takeMessages() { return std::exchange(messages_, {}); }

// With blocks of 3, 0 and 2 records, the first call loads three, the next two only move the
// position, and the fourth skips the empty block and loads the last. False stands for the end and
// for a failed read alike; counting the records against recordCount() tells them apart.
bool ParadoxTable::next() {
    if (leftInBlock_ > 0) {
        recordAt_ += recordSize_;
        --leftInBlock_;
        return true;
    }
    while (nextBlock_ < blocks_.size()) {
        const ParadoxBlock& b = blocks_[nextBlock_++];
        if (b.records == 0) continue;
        // Widened before multiplying, so the product is not computed in int.
        const size_t bytes = size_t(b.records) * size_t(recordSize_);
        block_.resize(qsizetype(bytes));
        // The seek is needed for each block: the chain need not follow file order, and pxlib
        // shares this file's position.
        if (::fseeko(file_, off_t(b.start), SEEK_SET) != 0 || std::fread(block_.data(), 1, bytes, file_) != bytes)
            return false;
        recordAt_ = 0;
        leftInBlock_ = b.records - 1;
        return true;
    }
    return false;
}

// The reset clears the error left by an earlier value, so hasError() afterwards speaks of this one
// alone.
QString ParadoxTable::decode(const char* bytes, qsizetype size) {
    decoder_.resetState();
    return decoder_.decode(QByteArrayView(bytes, size));
}

// Needs a next() that returned true and a valid field index. Offsets and lengths are not checked
// again here; they rest on the layout check.
SourceValue ParadoxTable::value(int field) {
    const Field& f = fields_[field];
    char* data = block_.data() + recordAt_ + f.offset;
    // NULL is zero bytes. pxlib 0.6.8 reads a NULL date or long as -2147483648 and never marks a NULL
    // number or currency, so every type is checked here before its getter runs.
    if (allZero(data, f.length)) return {};
    switch (f.type) {
        case pxfAlpha: {
            // Decoded here: pxlib's own recoding fails on text that grows in UTF-8.
            const char* end = static_cast<const char*>(std::memchr(data, 0, f.length));
            SourceValue v;
            v.kind = SourceValue::Kind::Text;
            // Text ends at its first zero byte, or fills the field when there is none.
            v.text = decode(data, end ? end - data : f.length);
            if (decoder_.hasError())
                return bad(v.text, u"текст не читается в кодировке %1"_s.arg(QString::fromLatin1(encoding_)));
            return v;
        }
        case pxfNumber:
        case pxfCurrency: {
            double d = 0;
            if (PX_get_data_double(doc_, data, f.length, &d) < 0) return bad({}, u"число не читается"_s);
            SourceValue v = number(d);
            // Rounds to hundredths, so 0.30000000000000004 becomes 0.3. Below 1e13 the product
            // stays under 1e15, where a double still holds whole numbers exactly; larger amounts
            // stay as read.
            if (f.type == pxfCurrency && v.kind == SourceValue::Kind::Number && std::abs(d) < 1e13)
                v.number = std::round(d * 100) / 100;
            return v;
        }
        case pxfShort: {
            short s = 0;
            if (PX_get_data_short(doc_, data, f.length, &s) < 0) return bad({}, u"число не читается"_s);
            return number(s);
        }
        case pxfLong:
        case pxfAutoInc: {
            long l = 0;
            if (PX_get_data_long(doc_, data, f.length, &l) < 0) return bad({}, u"число не читается"_s);
            return number(double(l));
        }
        case pxfLogical: {
            char c = 0;
            if (PX_get_data_byte(doc_, data, f.length, &c) < 0) return bad({}, u"значение не читается"_s);
            return number(c ? 1 : 0);
        }
        case pxfBCD: {
            // The value's first byte repeats the field's digits after the point; pxlib 0.6.8 refuses
            // one that differs but keeps its buffer for ever.
            if ((data[0] & 0x3f) != f.decimals) return bad({}, u"число не читается"_s);
            char* text = nullptr;
            const int rc = PX_get_data_bcd(doc_, reinterpret_cast<unsigned char*>(data), f.decimals, &text);
            if (rc < 0 || !text) return bad({}, u"число не читается"_s);
            // pxlib writes the decimal separator of the process's locale; read it either way.
            QByteArray digits(text);
            // pxlib allocated the text, so it is released through the document's own free
            // function.
            doc_->free(doc_, text);
            digits.replace(',', '.');
            bool ok = false;
            const double d = digits.toDouble(&ok);
            if (!ok) return bad(QString::fromLatin1(digits), u"число не читается"_s);
            // A number that a double would alter is reported with its digits rather than rounded
            // silently.
            if (!keepsAllDigits(digits, d))
                return bad(QString::fromLatin1(digits),
                           u"в числе больше значащих цифр, чем хранит число с плавающей точкой"_s);
            return number(d);
        }
        case pxfDate: {
            long days = 0;
            if (PX_get_data_long(doc_, data, f.length, &days) < 0) return bad({}, u"дата не читается"_s);
            // Day 1 gives Julian day 1721426, 1 January of year 1; day 0 falls before that year
            // and is reported as bad.
            const QDate date = QDate::fromJulianDay(days + kDateEpoch);
            if (!date.isValid() || date.year() < 1 || date.year() > 9999)
                return bad(QString::number(days), u"дата вне допустимого диапазона (день %1)"_s.arg(days));
            SourceValue v;
            v.kind = SourceValue::Kind::Date;
            v.date = date;
            return v;
        }
        // Reached by time, timestamp, bytes and unknown types; memo types were refused in the
        // constructor.
        default:
            return bad({}, u"тип %1 не переносится"_s.arg(typeName(f.type)));
    }
}

QString ParadoxTable::typeName(int type) {
    switch (type) {
        case pxfAlpha:
            return u"alpha"_s;
        case pxfDate:
            return u"date"_s;
        case pxfShort:
            return u"short"_s;
        case pxfLong:
            return u"long"_s;
        case pxfCurrency:
            return u"currency"_s;
        case pxfNumber:
            return u"number"_s;
        case pxfLogical:
            return u"logical"_s;
        case pxfMemoBLOb:
            return u"memo"_s;
        case pxfBLOb:
            return u"binary"_s;
        case pxfFmtMemoBLOb:
            return u"formatted memo"_s;
        case pxfOLE:
            return u"OLE"_s;
        case pxfGraphic:
            return u"graphic"_s;
        case pxfTime:
            return u"time"_s;
        case pxfTimestamp:
            return u"timestamp"_s;
        case pxfAutoInc:
            return u"autoincrement"_s;
        case pxfBCD:
            return u"BCD"_s;
        case pxfBytes:
            return u"bytes"_s;
        default:
            return u"0x%1"_s.arg(QString::number(type, 16));
    }
}

// Must agree with the cases of value(): a type added to one needs adding to the other. Logical
// counts as a number, since it reads as 1 or 0.
SourceValue::Kind ParadoxTable::kindOf(int type) {
    switch (type) {
        case pxfAlpha:
            return SourceValue::Kind::Text;
        case pxfDate:
            return SourceValue::Kind::Date;
        case pxfNumber:
        case pxfCurrency:
        case pxfBCD:
        case pxfShort:
        case pxfLong:
        case pxfAutoInc:
        case pxfLogical:
            return SourceValue::Kind::Number;
        default:
            return SourceValue::Kind::Bad;
    }
}

bool ParadoxTable::isMemo(int type) {
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE || type == pxfGraphic;
}

}  // namespace import
