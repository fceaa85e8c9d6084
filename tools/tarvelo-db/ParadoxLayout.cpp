#include "ParadoxLayout.h"

#include <sys/types.h>

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

#include "ParadoxTable.h"

extern "C" {
#include <paradox.h>
}

using namespace Qt::StringLiterals;

namespace import {

namespace {

// The header every Paradox file begins with, and the one that tables of Paradox 4 on add to it.
constexpr int kFixedHeader = 0x58;
constexpr int kDataHeader = 0x20;
constexpr int kBlockHead = 6;  // next block, previous block, offset of the last record
constexpr int kBcdLength = 17;
constexpr int kBcdDigits = 32;
constexpr quint32 kKeyInDataHeader = 0xFF00FF00;  // in the first key's place: the key is the data header's

// Where the header keeps its figures.
namespace at {
constexpr int recordSize = 0x00, headerSize = 0x02, fileType = 0x04, blockKb = 0x05, records = 0x06, fileBlocks = 0x0C,
              firstBlock = 0x0E, lastBlock = 0x10, fieldCount = 0x21, encryption = 0x25, version = 0x39,
              encryption2 = 0x5C, codePage = 0x6A;
}

class Header {
public:
    explicit Header(const QByteArray& bytes) : bytes_(bytes) {}
    int byte(int offset) const { return quint8(bytes_[offset]); }
    int word(int offset) const { return qFromLittleEndian<quint16>(bytes_.constData() + offset); }
    quint32 longWord(int offset) const { return qFromLittleEndian<quint32>(bytes_.constData() + offset); }
    const char* data(int offset) const { return bytes_.constData() + offset; }
    int size() const { return int(bytes_.size()); }
    int version() const { return byte(at::version); }
    // As pxlib reads them: a data header from Paradox 4 on, a longer table name in Paradox 7.
    bool hasDataHeader() const { return version() >= 5 && version() <= 12; }
    int descriptions() const { return kFixedHeader + (hasDataHeader() ? kDataHeader : 0); }
    int tableNameSpace() const { return version() == 12 ? 261 : 79; }

private:
    const QByteArray& bytes_;
};

// The size every field of the type has; 0 for the types whose size the header gives.
int fixedLength(int type) {
    switch (type) {
        case pxfLogical:
            return 1;
        case pxfShort:
            return 2;
        case pxfDate:
        case pxfLong:
        case pxfTime:
        case pxfAutoInc:
            return 4;
        case pxfCurrency:
        case pxfNumber:
        case pxfTimestamp:
            return 8;
        case pxfBCD:
            return kBcdLength;
        default:
            return 0;
    }
}

bool readAt(std::FILE* file, qint64 offset, void* into, size_t size) {
    return ::fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(into, 1, size, file) == size;
}

// The header, whole; false when the file is shorter than the size it gives it.
bool readHeader(std::FILE* file, qint64 size, QByteArray& bytes) {
    unsigned char start[4] = {};
    if (!readAt(file, 0, start, sizeof start)) return false;
    const int headerSize = start[at::headerSize] | start[at::headerSize + 1] << 8;
    if (size < headerSize || headerSize < kFixedHeader) return false;
    bytes.resize(headerSize);
    return readAt(file, 0, bytes.data(), headerSize);
}

// The field names, in the order pxlib reads what comes before them: field types and sizes, a
// pointer to the table name and one to each field name, the table name in a space of its own.
QString readNames(const Header& head, QList<QByteArray>& names) {
    const int fieldCount = qint16(head.word(at::fieldCount));
    if (fieldCount <= 0) return u"заголовок повреждён: полей в нём %1"_s.arg(fieldCount);
    const qint64 tableName = head.descriptions() + qint64(fieldCount) * (2 + 4) + 4;
    if (tableName + head.tableNameSpace() > head.size())
        return u"заголовок повреждён: описания %1 полей не помещаются в его %2 байт"_s.arg(fieldCount).arg(head.size());
    if (!std::memchr(head.data(int(tableName)), 0, head.tableNameSpace()))
        return u"заголовок повреждён: имя таблицы не кончается в отведённых ему %1 байтах"_s.arg(head.tableNameSpace());
    for (int i = 0, name = int(tableName) + head.tableNameSpace(); i < fieldCount; ++i) {
        const char* end = static_cast<const char*>(std::memchr(head.data(name), 0, head.size() - name));
        if (!end)
            return u"заголовок повреждён: имя поля №%1 не кончается в его %2 байтах"_s.arg(i + 1).arg(head.size());
        names.append(QByteArray(head.data(name), end - head.data(name)));
        name = int(end - head.data(0)) + 1;
    }
    return {};
}

// Each field's type and size, which together must make the record the header gives.
QString readFields(const Header& head, const QList<QByteArray>& names, QStringDecoder& decoder, ParadoxLayout& layout) {
    layout.recordSize = head.word(at::recordSize);
    int offset = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        ParadoxField f;
        decoder.resetState();
        f.name = decoder.decode(names[i]);
        f.type = head.byte(head.descriptions() + 2 * int(i));
        const int size = head.byte(head.descriptions() + 2 * int(i) + 1);
        // A BCD field's size byte gives its digits after the point; the field itself is always 17 bytes.
        f.length = f.type == pxfBCD ? kBcdLength : size;
        f.decimals = f.type == pxfBCD ? size : 0;
        f.offset = offset;
        if (f.length == 0) return u"поле %1 длиной 0 байт; заголовок повреждён"_s.arg(f.name);
        if (const int fixed = fixedLength(f.type); fixed && f.length != fixed)
            return u"поле %1 типа %2 длиной %3 байт, а у этого типа их %4; заголовок повреждён"_s
                .arg(f.name, ParadoxTable::typeName(f.type))
                .arg(f.length)
                .arg(fixed);
        if (f.decimals > kBcdDigits)
            return u"поле %1 типа BCD с %2 знаками после запятой, а их не бывает больше %3; заголовок повреждён"_s
                .arg(f.name)
                .arg(f.decimals)
                .arg(kBcdDigits);
        if (offset + f.length > layout.recordSize)
            return u"поле %1 занимает байты %2–%3 записи, а по заголовку в записи %4 байт; заголовок повреждён"_s
                .arg(f.name)
                .arg(offset + 1)
                .arg(offset + f.length)
                .arg(layout.recordSize);
        offset += f.length;
        layout.fields.append(f);
    }
    if (offset != layout.recordSize)
        return u"поля занимают %1 байт записи, а по заголовку в ней %2; заголовок повреждён"_s.arg(offset).arg(
            layout.recordSize);
    return {};
}

// The blocks that hold records form a chain from the header's first block to its last, which
// pxlib follows without a bound; the records counted in it are the ones the header must give.
QString countRecords(std::FILE* file, qint64 size, const Header& head, ParadoxLayout& layout) {
    const int blockSize = head.byte(at::blockKb) * 1024, recordSize = layout.recordSize;
    if (recordSize > blockSize - kBlockHead)
        return u"запись в %1 байт не помещается в блок данных из %2; заголовок повреждён"_s.arg(recordSize)
            .arg(blockSize);
    const int fileBlocks = head.word(at::fileBlocks);
    if (const qint64 expected = head.size() + qint64(fileBlocks) * blockSize; size < expected)
        return u"файл обрезан: %1 байт, а по заголовку их %2"_s.arg(size).arg(expected);

    const int perBlock = (blockSize - kBlockHead) / recordSize;
    QList<bool> seen(fileBlocks + 1, false);
    qint64 records = 0;
    int previous = 0;
    for (int block = head.word(at::firstBlock); block != 0;) {
        if (block > fileBlocks)
            return u"ссылка на блок данных %1, а блоков в файле по заголовку %2; файл повреждён"_s.arg(block).arg(
                fileBlocks);
        if (seen[block]) return u"цепочка блоков данных замыкается на блоке %1; файл повреждён"_s.arg(block);
        seen[block] = true;
        unsigned char blockHead[kBlockHead];
        const qint64 place = head.size() + qint64(block - 1) * blockSize;
        if (!readAt(file, place, blockHead, sizeof blockHead)) return u"блок данных %1 не читается"_s.arg(block);
        const int next = qFromLittleEndian<quint16>(blockHead), back = qFromLittleEndian<quint16>(blockHead + 2);
        const int used = qFromLittleEndian<qint16>(blockHead + 4) + recordSize;  // it gives the last record's offset
        if (back != previous)
            return u"блок данных %1 ссылается назад на блок %2, а идёт после блока %3; файл повреждён"_s.arg(block)
                .arg(back)
                .arg(previous);
        if (used < 0 || used % recordSize != 0)
            return u"в блоке данных %1 записи занимают %2 байт, а это не целое число записей по %3 байт; файл повреждён"_s
                .arg(block)
                .arg(used)
                .arg(recordSize);
        if (used / recordSize > perBlock)
            return u"в блоке данных %1 по его заголовку записей %2, а помещается %3; файл повреждён"_s.arg(block)
                .arg(used / recordSize)
                .arg(perBlock);
        records += used / recordSize;
        layout.blocks.append({place + kBlockHead, used / recordSize});
        previous = block;
        block = next;
    }
    if (const int last = head.word(at::lastBlock); previous != last)
        return u"цепочка блоков данных кончается блоком %1, а по заголовку последний блок %2; файл повреждён"_s
            .arg(previous)
            .arg(last);
    if (const quint32 stated = head.longWord(at::records); stated != records)
        return u"в заголовке записей %1, а в блоках данных %2; файл повреждён"_s.arg(stated).arg(records);
    layout.records = int(records);
    return {};
}

}  // namespace

QByteArray encodingName(const QString& codePage) {
    bool numeric = false;
    const int n = codePage.toInt(&numeric);
    if (!numeric) return codePage.toLatin1();
    if (n >= 1250 && n <= 1258) return "windows-" + QByteArray::number(n);
    return "IBM" + QByteArray::number(n);
}

ParadoxLayout readLayout(std::FILE* file, qint64 size, const QString& codePage) {
    ParadoxLayout layout;
    const auto refuse = [&](const QString& problem) {
        layout.problem = problem;
        return layout;
    };
    QByteArray bytes;
    if (!readHeader(file, size, bytes))
        return refuse(u"файл обрезан или это не таблица Paradox: %1 байт, в нём нет целого заголовка"_s.arg(size));
    const Header head(bytes);
    if (const int blockKb = head.byte(at::blockKb);
        head.byte(at::fileType) > 8 || blockKb < 1 || blockKb > 32 || head.version() < 3 || head.version() > 15) {
        layout.leftToPxlib = true;
        return layout;
    }
    if (const int type = head.byte(at::fileType); type != pxfFileTypIndexDB && type != pxfFileTypNonIndexDB)
        return refuse(u"это не таблица с записями, а другой файл Paradox (тип файла %1)"_s.arg(type));
    QList<QByteArray> names;
    if (const QString problem = readNames(head, names); !problem.isEmpty()) return refuse(problem);

    quint32 key = head.longWord(at::encryption);
    if (key == kKeyInDataHeader && head.hasDataHeader()) key = head.longWord(at::encryption2);
    if (key != 0)
        return refuse(u"таблица зашифрована паролем; зашифрованные таблицы не переносятся: снимите пароль в Paradox"_s);

    const int headerCodePage = head.hasDataHeader() ? head.word(at::codePage) : 0;
    layout.encoding = encodingName(codePage.isEmpty() ? QString::number(headerCodePage) : codePage);
    QStringDecoder decoder(layout.encoding.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return refuse(
            codePage.isEmpty()
                ? u"кодовая страница %1 из заголовка неизвестна; укажите её ключом --codepage"_s.arg(headerCodePage)
                : u"кодовая страница %1 неизвестна"_s.arg(codePage));

    if (const QString problem = readFields(head, names, decoder, layout); !problem.isEmpty()) return refuse(problem);
    if (const QString problem = countRecords(file, size, head, layout); !problem.isEmpty()) return refuse(problem);
    return layout;
}

}  // namespace import
