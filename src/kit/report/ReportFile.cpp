/*
 * Turns a report's pages into one block of bytes and back, as a signature and version followed by
 * records that each carry a kind and a length. Writing asks for the pages in order and puts each
 * font's record ahead of the first page that uses it, since pages refer to fonts by number.
 * Reading walks the records once and checks them, but keeps just the bytes, the fonts and where
 * each page's body starts; a page is built again from those bytes when it is asked for. Damage
 * found on the way travels as an internal exception and leaves as a ReportError, to which loading
 * adds the file's name.
 */
#include "kit/report/ReportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cerrno>

#include "kit/store/HeldFiles.h"
#include "kit/store/SystemError.h"

using namespace Qt::StringLiterals;

namespace kit::report::reportfile {

namespace {

const QByteArray kMagic("TVREPORT", 8);
const QString kDescription = u"Tarvelo report pages; lengths in hundredths of a millimetre"_s;

// These numbers are stored in the file, so changing one makes saved reports unreadable. A new kind
// can be added: decode steps over kinds it does not know.
enum Record : quint8 { HeaderRecord = 1, FontRecord = 2, PageRecord = 3, EndRecord = 4 };

// Ranges that no sound file leaves; they keep painting and arithmetic far from overflow.
constexpr qint32 kMaxPageSide = 1'000'000;  // 10 m
// A left edge and a width both at this limit add up to 20,000,000, about a hundredth of what a
// qint32 holds.
constexpr qint32 kMaxCoordinate = 10'000'000;
// Writer::text cuts to this length and readPage refuses anything longer, so lowering it would turn
// away files already saved.
constexpr int kMaxText = 4096;  // bytes of one run's text
constexpr int kMaxFamily = 100;
constexpr int kMaxFonts = 1024;
constexpr int kMinPoints = 1, kMaxPoints = 2000;  // tenths of a point
// Rectangle 16, font number 2, flags 1 and text length 4 make 23 bytes for a run with empty text.
// It must follow the run's layout: too large a value makes readPage refuse good pages.
constexpr int kRunBytes = 4 * 4 + 2 + 1 + 4;      // the least a run takes
constexpr int kFrameBytes = 4 * 4;
// One megabyte: the size of a read in load and the least distance between two progress calls in
// decode.
constexpr qsizetype kProgressStep = qsizetype(1) << 20;

// --- writing --------------------------------------------------------------------------------

class Writer {
public:
    void u8(quint8 v) { out_.append(char(v)); }
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out_.append(b, 2);
    }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    void i32(qint32 v) { u32(quint32(v)); }
    void text(const QString& s) {
        QByteArray utf8 = s.toUtf8();
        // Cut at a whole character, so that the file stays UTF-8 and can be read back.
        if (utf8.size() > kMaxText) {
            // If a two-byte letter lies at bytes 4095 and 4096, byte 4096 is a continuation byte,
            // so the end steps back to 4095 and the letter is dropped whole.
            qsizetype end = kMaxText;
            while (end > 0 && (quint8(utf8[end]) & 0xc0) == 0x80) --end;
            utf8.truncate(end);
        }
        // The length is in bytes and taken after the cut, as Reader::text expects.
        u32(quint32(utf8.size()));
        out_.append(utf8);
    }
    void rect(const QRect& r) {
        i32(r.x());
        i32(r.y());
        i32(r.width());
        i32(r.height());
    }
    // A record: its kind, its length, then what the body writes.
    template <typename Body>
    void record(Record kind, Body body) {
        u8(kind);
        // The length is not known until the body has run, so four zero bytes hold its place and
        // are overwritten afterwards. The place is kept as an offset because appending may move
        // the buffer. The 4 taken off is the length field itself: a body of one u32 gives 4.
        const qsizetype at = out_.size();
        u32(0);
        body();
        qToLittleEndian(quint32(out_.size() - at - 4), out_.data() + at);
    }
    QByteArray& bytes() { return out_; }

private:
    QByteArray out_;
};

// --- reading --------------------------------------------------------------------------------

struct Damaged {
    QString why;
};

// Throwing spares the nested reads from passing failures back. Damaged must be caught by whatever
// uses a Reader, as decode and FilePages::page do.
[[noreturn]] void damaged(const QString& why) { throw Damaged{why}; }

// A cursor over part of a byte array it does not own: the array must outlive it and stay
// unchanged. Reads check the remaining length before they move.
class Reader {
public:
    Reader(const QByteArray& bytes, qsizetype from, qsizetype to) : data_(bytes.constData()), at_(from), end_(to) {}

    qsizetype left() const { return end_ - at_; }
    qsizetype at() const { return at_; }
    void need(qsizetype n) const {
        // Comparing with what is left, instead of adding n to the position, cannot overflow. A
        // negative n can come from a large stored length where qsizetype has 32 bits.
        if (n < 0 || left() < n) damaged(u"файл обрезан или повреждён"_s);
    }
    quint8 u8() {
        need(1);
        return quint8(data_[at_++]);
    }
    quint16 u16() {
        need(2);
        const quint16 v = qFromLittleEndian<quint16>(data_ + at_);
        at_ += 2;
        return v;
    }
    quint32 u32() {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(data_ + at_);
        at_ += 4;
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    qint32 inRange(qint32 low, qint32 high, const char* what) {
        const qint32 v = i32();
        if (v < low || v > high) damaged(u"недопустимое значение (%1)"_s.arg(QString::fromLatin1(what)));
        return v;
    }
    QString text(int maxBytes) {
        const quint32 n = u32();
        // Compared unsigned, before any conversion, so a huge length cannot pass as a negative
        // one.
        if (n > quint32(maxBytes)) damaged(u"слишком длинный текст"_s);
        need(qsizetype(n));
        const QByteArray utf8(data_ + at_, qsizetype(n));
        at_ += n;
        // Text that is not UTF-8 is damage, not something to show half-decoded.
        QString s = QString::fromUtf8(utf8);
        // Decoding replaces bad bytes with U+FFFD, so encoding again shows them up: a lone FF
        // comes back as EF BF BD.
        if (s.toUtf8() != utf8) damaged(u"текст не в кодировке UTF-8"_s);
        return s;
    }
    QRect rect() {
        const qint32 x = inRange(-kMaxCoordinate, kMaxCoordinate, "x");
        const qint32 y = inRange(-kMaxCoordinate, kMaxCoordinate, "y");
        const qint32 w = inRange(0, kMaxCoordinate, "width");
        const qint32 h = inRange(0, kMaxCoordinate, "height");
        return QRect(x, y, w, h);
    }
    void skip(qsizetype n) {
        need(n);
        at_ += n;
    }

private:
    const char* data_;
    qsizetype at_;
    qsizetype end_;
};

Font readFont(Reader& r) {
    Font f;
    f.family = r.text(kMaxFamily);
    if (f.family.isEmpty()) damaged(u"шрифт без названия"_s);
    const int tenths = r.u16();
    if (tenths < kMinPoints || tenths > kMaxPoints) damaged(u"недопустимый размер шрифта"_s);
    f.points = tenths / 10.0;
    const quint8 style = r.u8();
    // Bit 0 is bold and bit 1 italic: 3 is both, and 4 is refused.
    if (style & ~3) damaged(u"недопустимое начертание шрифта"_s);
    f.bold = style & 1;
    f.italic = style & 2;
    return f;
}

// Reads one page body in the order encode writes it; r must end exactly where the body does.
// decode calls it to check a page, FilePages::page to get one.
Page readPage(Reader& r, const std::vector<Font>& fonts) {
    Page page;
    page.width = r.inRange(1, kMaxPageSide, "page width");
    page.height = r.inRange(1, kMaxPageSide, "page height");
    const quint32 runs = r.u32();
    const quint32 frames = r.u32();
    // Counts are held to what a page can show and to what the record can hold before anything
    // is allocated for them.
    if (runs > quint32(kMaxRunsPerPage)) damaged(u"на странице больше надписей, чем она может показать"_s);
    if (frames > quint32(kMaxFramesPerPage)) damaged(u"на странице больше рамок, чем она может показать"_s);
    // For example, 10 runs and 2 frames need at least 10 * 23 + 2 * 16 = 262 bytes. The sum is
    // made in 64 bits so that large counts cannot wrap round.
    if (qint64(runs) * kRunBytes + qint64(frames) * kFrameBytes > r.left()) damaged(u"файл обрезан или повреждён"_s);
    qsizetype text = 0;
    int wrapped = 0;
    page.runs.reserve(qsizetype(runs));
    for (quint32 i = 0; i < runs; ++i) {
        TextRun run;
        run.rect = r.rect();
        const quint16 font = r.u16();
        // While decoding, the table holds just the fonts read so far, so a font must come before
        // the pages that use it.
        if (font >= fonts.size()) damaged(u"ссылка на неизвестный шрифт"_s);
        run.font = fonts[font];
        const quint8 flags = r.u8();
        // Bit 0 centres, bit 1 wraps, bit 2 cuts: 5 is centred and cut.
        if (flags & ~7) damaged(u"недопустимые признаки текста"_s);
        run.align = flags & 1 ? Align::Center : Align::Left;
        run.wrap = flags & 2;
        run.cut = flags & 4;
        run.text = r.text(kMaxText);
        text += run.text.size();
        if (text > kMaxTextPerPage) damaged(u"на странице больше текста, чем она может показать"_s);
        wrapped += run.wrap;
        if (wrapped > kMaxWrappedRunsPerPage)
            damaged(u"на странице больше переносимых надписей, чем она может показать"_s);
        page.runs.append(run);
    }
    page.frames.reserve(qsizetype(frames));
    for (quint32 i = 0; i < frames; ++i) page.frames.append(r.rect());
    // The body must be used up exactly, so a field added to the end of a page would make this
    // reader refuse it.
    if (r.left() != 0) damaged(u"лишние данные в странице"_s);
    return page;
}

}  // namespace

// --- writing --------------------------------------------------------------------------------

QByteArray encode(Pages& pages) {
    Writer w;
    w.bytes().append(kMagic);
    w.u16(kVersionMajor);
    w.u16(kVersionMinor);
    const int count = pages.count();
    w.record(HeaderRecord, [&] {
        w.u32(100);  // units per millimetre
        w.u32(quint32(count));
        w.text(kDescription);
    });
    std::vector<Font> fonts;
    // Gives a font's number, writing its record on first use. Numbers follow the order of the
    // records, which is how decode fills its table: fonts A, B, A give 0, 1, 0 and two records.
    const auto fontIndex = [&](const Font& f) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == f) return int(i);
        fonts.push_back(f);
        w.record(FontRecord, [&] {
            w.text(f.family.left(kMaxFamily));
            // Adding 0.5 rounds to the nearest tenth: 8.25 points become 83. The clamp keeps the
            // size within what readFont accepts.
            w.u16(quint16(std::clamp(int(f.points * 10 + 0.5), kMinPoints, kMaxPoints)));
            w.u8(quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
        });
        return int(fonts.size() - 1);
    };
    for (int n = 0; n < count; ++n) {
        const Page page = pages.page(n);
        // The fonts are numbered before the page record is begun, because a new font writes a
        // record of its own, which would otherwise land inside the page's body.
        QList<int> runFonts;
        for (const TextRun& run : page.runs) runFonts.append(fontIndex(run.font));
        w.record(PageRecord, [&] {
            w.i32(page.width);
            w.i32(page.height);
            w.u32(quint32(page.runs.size()));
            w.u32(quint32(page.frames.size()));
            for (int i = 0; i < page.runs.size(); ++i) {
                const TextRun& run = page.runs[i];
                w.rect(run.rect);
                w.u16(quint16(runFonts[i]));
                w.u8(quint8((run.align == Align::Center ? 1 : 0) | (run.wrap ? 2 : 0) | (run.cut ? 4 : 0)));
                w.text(run.text);
            }
            for (const QRect& frame : page.frames) w.rect(frame);
        });
    }
    // Repeats the page count, so that a file cut off between two records is noticed too.
    w.record(EndRecord, [&] { w.u32(quint32(count)); });
    return w.bytes();
}

void save(const QString& path, Pages& pages) {
    if (heldfiles::isHeld(path))
        throw ReportError(u"Не удалось записать отчёт в файл «%1»: %2"_s.arg(path, heldfiles::kWhyRefused));
    // Encoded before the file is opened, so an error while a page is made leaves the disk
    // untouched.
    const QByteArray bytes = encode(pages);
    QSaveFile file(path);
    // QSaveFile replaces the old file at commit; a failure before that leaves the old one as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(u"Не удалось записать отчёт в файл «%1»: %2"_s.arg(path, systemCause(errno)));
}

// --- reading --------------------------------------------------------------------------------

std::unique_ptr<FilePages> decode(const QByteArray& bytes, const Progress& progress) {
    // Returns null when progress asks to stop and throws ReportError on damage. Its progress runs
    // from 50, as load uses the first half for reading.
    try {
        if (bytes.size() > kMaxFileBytes) damaged(u"файл слишком велик"_s);
        if (!bytes.startsWith(kMagic)) damaged(u"это не файл отчёта"_s);
        Reader head(bytes, kMagic.size(), bytes.size());
        const int major = head.u16();
        head.u16();  // a later minor version adds records that this reader skips
        if (major != kVersionMajor)
            damaged(u"версия формата %1 не поддерживается (поддерживается %2)"_s.arg(major).arg(kVersionMajor));

        auto pages = std::unique_ptr<FilePages>(new FilePages);
        qsizetype at = head.at();
        bool sawHeader = false, sawEnd = false;
        quint32 declared = 0;
        qsizetype told = 0;
        while (at < bytes.size()) {
            if (progress && at - told >= kProgressStep) {
                told = at;
                // At 2 MB of 8 this reports 50 + 12 = 62.
                if (!progress(int(50 + at * 50 / bytes.size()))) return nullptr;
            }
            if (sawEnd) damaged(u"данные после конца отчёта"_s);
            Reader frame(bytes, at, bytes.size());
            const quint8 kind = frame.u8();
            const quint32 length = frame.u32();
            // Proves that the body lies within the bytes before r is set over it and before the
            // position moves past it.
            frame.need(qsizetype(length));
            const qsizetype body = frame.at();
            Reader r(bytes, body, body + qsizetype(length));
            if (!sawHeader && kind != HeaderRecord) damaged(u"нет заголовка отчёта"_s);
            switch (kind) {
                case HeaderRecord: {
                    if (sawHeader) damaged(u"второй заголовок"_s);
                    sawHeader = true;
                    if (r.u32() != 100) damaged(u"неизвестная единица длины"_s);
                    declared = r.u32();
                    r.text(kMaxText);
                    break;
                }
                case FontRecord:
                    if (pages->fonts_.size() >= std::size_t(kMaxFonts)) damaged(u"слишком много шрифтов"_s);
                    pages->fonts_.push_back(readFont(r));
                    if (r.left() != 0) damaged(u"лишние данные в описании шрифта"_s);
                    break;
                case PageRecord:
                    if (pages->offsets_.size() >= declared) damaged(u"страниц больше, чем указано"_s);
                    // The page itself is thrown away: reading it is the check, and its body's
                    // offset is enough to build it later.
                    readPage(r, pages->fonts_);
                    pages->offsets_.push_back(body);
                    break;
                case EndRecord:
                    if (r.u32() != declared || pages->offsets_.size() != declared)
                        damaged(u"страниц меньше, чем указано"_s);
                    sawEnd = true;
                    break;
                default:
                    break;  // a record of a later version
            }
            at = body + qsizetype(length);
        }
        if (!sawHeader) damaged(u"это не файл отчёта"_s);
        if (!sawEnd) damaged(u"файл обрезан"_s);
        if (declared == 0) damaged(u"в отчёте нет страниц"_s);
        // Shares the caller's data without a deep copy; the offsets count from its start.
        pages->bytes_ = bytes;
        return pages;
    } catch (const Damaged& d) {
        throw ReportError(d.why);
    }
}

std::unique_ptr<FilePages> load(const QString& path, const Progress& progress) {
    const auto refused = [&](const QString& why) {
        return ReportError(u"Файл «%1» не открыт как отчёт: %2."_s.arg(QFileInfo(path).fileName(), why));
    };
    if (heldfiles::isHeld(path)) throw refused(heldfiles::kWhyRefused);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw refused(file.errorString());
    if (file.size() > kMaxFileBytes) throw refused(u"файл слишком велик"_s);
    // Read a megabyte at a time, the first half of the progress.
    QByteArray bytes;
    const qint64 size = file.size();
    bytes.reserve(qsizetype(size));
    // The size is tested again here because a file may grow while it is read; decode refuses what
    // goes over the limit.
    while (!file.atEnd() && bytes.size() <= kMaxFileBytes) {
        const QByteArray part = file.read(kProgressStep);
        if (part.isEmpty()) {
            if (file.error() != QFileDevice::NoError) throw refused(file.errorString());
            break;
        }
        bytes += part;
        // The minimum keeps a growing file at 50 or below, and the maximum avoids dividing by zero
        // for an empty one.
        if (progress && !progress(int(std::min<qint64>(bytes.size(), size) * 50 / std::max<qint64>(1, size))))
            return nullptr;
    }
    try {
        return decode(bytes, progress);
    } catch (const ReportError& e) {
        throw refused(QString::fromUtf8(e.what()));
    }
}

Page FilePages::page(int n) {
    // Pages count from 0; an n out of range, negative included, makes at() throw
    // std::out_of_range.
    const qsizetype body = offsets_.at(std::size_t(n));
    // The length sits in the four bytes before the body: a record at byte 200 has its kind there,
    // its length at 201 to 204 and its body from 205.
    Reader frame(bytes_, body - 4, bytes_.size());
    const quint32 length = frame.u32();
    Reader r(bytes_, body, body + qsizetype(length));
    try {
        return readPage(r, fonts_);
    } catch (const Damaged& d) {
        throw ReportError(d.why);  // checked when read; cannot happen
    }
}

}  // namespace kit::report::reportfile
