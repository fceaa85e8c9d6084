// `tarvelo-db import` over Paradox offices written by pxlib: what comes across, what the report says
// did not, that a failure leaves no database, and that the source files are never changed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <functional>
#include <limits>

#include "ParadoxOffice.h"
#include "data/Store.h"
#include "support/CaseName.h"
#include "support/SmallDisk.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using paradox::Decimal;
using paradox::Field;
using paradox::Null;
using paradox::Office;

// Runs the built command line tool as a child process and judges it from outside, by exit status,
// printed text and what it leaves on disk. A sample office is built in memory, altered, written
// out as table files and perhaps damaged byte by byte, and then imported into a temporary store.
// The parameterized test takes its work from a table of cases, while the separate tests below it
// cover what one run cannot show: the resulting schema, wrong arguments, a terminal, a killed
// import, a leftover log and a full disk.
extern char** environ;

namespace {

// The tables pxlib's writer makes here have a header of 2048 bytes with the field descriptions at
// 0x78, two bytes each (type, size), and the first data block right after it. The goods table has
// seven fields; their names follow the descriptions, the name pointers and the table name.
constexpr qint64 kHeaderSize = 0x800;
// The two-byte stride gives the offsets used in the cases: field number n, counted from 0, has its
// type at kGoodsDescriptions + 2 * n and its size one byte later. The size of TEdIzm, the third
// field, is thus at 120 + 2 * 2 + 1 = 125.
constexpr qint64 kGoodsDescriptions = 0x78;
// Seven descriptions of two bytes and seven name pointers of four take 42 bytes, so the first name
// starts at 120 + 42 + 4 + 261 = 427. The 7 must follow the number of goods fields, or the damage
// done from here on lands elsewhere in the header.
constexpr qint64 kGoodsNames = kGoodsDescriptions + 7 * (2 + 4) + 4 + 261;

// The status is the tool's exit code, or 128 when it died of a signal. No test expects 128, so a
// crash cannot pass for an ordinary refusal.
struct ToolRun {
    int status;
    QString out, err;
};

// The defaults describe a plain run in the test's own environment, so a caller names just what
// differs, as the full disk test does with .inChild.
struct RunAs {
    bool nobody = false;  // root ignores file modes, so a read-only source is read as user nobody
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // It shares QProcess's single modifier slot with the switch to nobody. When both are set, this
    // one replaces the other and the user stays as it was.
    std::function<void()> inChild = {};  // before the tool runs, in its process
};

ToolRun tarveloDb(const QStringList& args, const RunAs& as = {}) {
    QProcess p;
    p.setProcessEnvironment(as.env);
    if (as.nobody)
        p.setChildProcessModifier([] {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. _exit leaves the forked child at once, without running the exit handlers
            // or flushing the buffers it inherited from the test.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        });
    if (as.inChild) p.setChildProcessModifier(as.inChild);
    p.start(QStringLiteral(TARVELO_DB), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Every file of a directory with a hash of its bytes.
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // A QMap keeps its keys sorted, so two snapshots compare equal exactly when names and hashes
    // agree, and keys() can be set against a sorted directory listing. Subdirectories are not in
    // it; a test that cares about them lists the directory as well.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        // A file that cannot be opened still gets an entry, so it is not mistaken for a file that
        // is gone.
        if (f.open(QIODevice::ReadOnly))
            files[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        else
            files[name] = "unreadable";
    }
    return files;
}

// ASSERT_TRUE returns from the function it stands in, which is why these helpers return void. It
// ends just the helper: the calling test goes on with the failure recorded.
void truncateFile(const QString& path, qint64 size) { ASSERT_TRUE(QFile::resize(path, size)) << path.toStdString(); }

// bytes: in hexadecimal.
void setBytes(const QString& path, qint64 at, const char* bytes) {
    QFile f(path);
    // ReadWrite keeps the bytes already there, where WriteOnly would empty the file. The write
    // then replaces bytes in place, so the damage is limited to the given offset and the file
    // keeps its length.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    f.seek(at);
    f.write(QByteArray::fromHex(bytes));
}

// Every zero byte from `from` to the end of the header made an "x", so that no name there ends.
void unterminate(const QString& path, qint64 from) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    // Reading no more than the header keeps the data blocks out of the change, so the unfinished
    // names are the one thing wrong with the file.
    QByteArray header = f.read(kHeaderSize);
    for (qsizetype i = from; i < header.size(); ++i)
        if (header[i] == 0) header[i] = 'x';
    // The read left the position at the end of the header; without going back, the changed copy
    // would overwrite the first data block.
    f.seek(0);
    f.write(header);
}

QString tovar(const QString& dir) { return QDir(dir).filePath(u"Tovar.DB"_s); }

// Every text of the office in Latin letters, so that it reads as UTF-8 too; then one that does not.
std::function<void(Office&)> latinTextBut(const QString& name) {
    // The name is captured by value because the function is stored in the case table and called
    // long after the argument has gone.
    return [name](Office& o) {
        for (paradox::OfficeTable& t : o.tables)
            for (paradox::Row& row : t.rows)
                for (paradox::Value& v : row)
                    if (auto* text = std::get_if<QString>(&v))
                        for (QChar& c : *text)
                            if (c.unicode() > 0x7f) c = u'x';
        // This has to come after the loop, which would turn the Cyrillic letter into an "x" as
        // well. Row 0 is record 1 in the report, and the supplier the two UTF-8 cases expect to be
        // left out.
        auto& suppliers = o.table(u"postavshik"_s);
        suppliers.rows[0][suppliers.column(u"PName2"_s)] = name;
    };
}

// A locale whose decimal separator is a comma, made from glibc's sources in a folder of its own.
QString russianLocaleDir() {
    // Both statics are set up at the first call, so localedef runs once however many cases ask,
    // and the folder lasts until the test program ends.
    static QTemporaryDir dir;
    static const bool made = QProcess::execute(u"localedef"_s, {u"-i"_s, u"ru_RU"_s, u"-f"_s, u"UTF-8"_s,
                                                                dir.filePath(u"ru_RU.UTF-8"_s)}) == 0;
    // An empty path tells the caller that localedef is missing or failed.
    return made ? dir.path() : QString();
}

// What every imported office holds, whatever its code page or file names.
const QStringList kSmallOfficeHolds = {
    u"(SELECT count(*) FROM postavshik) = 3 AND (SELECT count(*) FROM Tovar) = 3 AND "
    u"(SELECT count(*) FROM Sklad) = 3 AND (SELECT count(*) FROM Nakladnaya) = 3 AND "
    u"(SELECT count(*) FROM pokupatel) = 3"_s,
    // Cyrillic with Ё and №, a field filled to its last character, large and exact numbers.
    u"EXISTS (SELECT 1 FROM postavshik WHERE PID = 1 AND PName1 = 'Ёлкина-Тихомирова' AND PName2 = 'Алёна' "
    u"AND PAdress = 'Тверь, ул. Садовая, 5, кв. №12' AND PTel = 4957231845 AND PRekv = 40702810110000000)"_s,
    // A NULL number stays NULL; zero stays zero; negative numbers keep their sign.
    u"(SELECT typeof(PTel) || PRekv FROM postavshik WHERE PID = 2) = 'null-7.0'"_s,
    u"(SELECT typeof(PTel) || PTel || typeof(PName2) FROM postavshik WHERE PID = 3) = 'real0.0null'"_s,
    u"(SELECT PRekv FROM postavshik WHERE PID = 3) = 1e15"_s,
    // Currency is rounded to cents; a NULL currency stays NULL.
    u"(SELECT TCena FROM Tovar WHERE TID = 1) = 24.5"_s,
    u"(SELECT typeof(TCena) || typeof(TSum) FROM Tovar WHERE TID = 2) = 'nullnull'"_s,
    u"(SELECT TName || '|' || \"TKol-vo\" || '|' || TSum FROM Tovar WHERE TID = 3) = 'Ёршик для посуды|-3.0|-59.7'"_s,
    // Short integers, a two-field key.
    u"(SELECT count(*) FROM Sklad WHERE SID = 1) = 2 AND "
    u"(SELECT \"SKol-vo\" FROM Sklad WHERE SID = 1 AND StID = 2) = -5"_s,
    // Dates, NULL dates, BCD numbers.
    u"(SELECT NDate || '|' || NCena FROM Nakladnaya WHERE NID = 1) = '2025-01-15|24.5'"_s,
    u"(SELECT typeof(NDate) || typeof(NCena) FROM Nakladnaya WHERE NID = 2) = 'nullnull'"_s,
    u"(SELECT NDate || '|' || NCena || '|' || typeof(NpokID) FROM Nakladnaya WHERE NID = 3) = '2024-02-29|-19.9|null'"_s,
    u"(SELECT NSum FROM Nakladnaya WHERE NID = 3) = 123456789012.34"_s,
    // Long integers, a NULL long as the one blank key.
    u"(SELECT count(*) FROM pokupatel WHERE PokID IS NULL AND PokName1 = 'Без номера') = 1"_s,
    u"(SELECT PokName2 || PokPay FROM pokupatel WHERE PokID = 1) = 'Пётрнал'"_s,
    u"(SELECT PokName1 || PokRekv || typeof(PokTel) FROM pokupatel WHERE PokID = 2) = 'Фёдорова-1.0null'"_s,
};

// One row of the table behind the parameterized test. The entries are filled by position, so a new
// member belongs at the end; put in between, it would shift the values of the entries already
// there.
struct Case {
    const char* name;
    // It works on the office in memory, before any file exists, so the writer still produces
    // well-formed tables. What the writer would not produce is left to damage.
    std::function<void(Office&)> change = {};             // the office as it is written
    std::function<void(const QString& dir)> damage = {};  // then done to its files
    QStringList options = {};
    int status = 0;
    // Each is looked for as a substring in standard output and error joined, so a case does not
    // say which stream a line belongs to, and text around it may change.
    QStringList lines = {};  // each in the tool's output
    // Each is an SQL condition put after "SELECT " and must give 1. They are checked when status
    // is 0; a case that expects a failure is held to an empty target instead.
    QStringList holds = {};  // each true in the new database, when it is made
    bool readOnlySource = false;
    bool decimalComma = false;
    bool targetHasTables = false;
};

// Names go to tables by position, so their order must be that of the office's tables, and there
// may not be more names than tables.
void renameFiles(Office& o, const QStringList& names) {
    for (qsizetype i = 0; i < names.size(); ++i) o.tables[i].file = names[i];
}

// The order of definition matters: kSmallOfficeHolds above is copied into the entries while this
// array is initialized, and the instantiation at the end of the file copies the array in turn.
// Statics of one file are initialized from top to bottom, so moving either across this table would
// copy something not yet built.
const Case kCases[] = {
    {"a cp1251 office comes across whole", {}, {}, {}, 0, {u"tarvelo-db alias TARVELO "_s}, kSmallOfficeHolds},
    {"a cp866 office with file names in other letter cases",
     [](Office& o) {
         o.codePage = 866;
         renameFiles(o, {u"POSTAVSHIK.DB"_s, u"tovar.db"_s, u"SKLAD.db"_s, u"nakladnaya.DB"_s, u"Pokupatel.Db"_s});
     },
     {},
     {},
     0,
     {},
     kSmallOfficeHolds},
    {"the code page given overrides a header's wrong one",
     [](Office& o) { o.headerCodePage = 1252; },
     {},
     {u"--codepage"_s, u"1251"_s},
     0,
     {},
     kSmallOfficeHolds},
    {"BCD numbers read the same in a locale with a decimal comma", {}, {}, {}, 0, {}, kSmallOfficeHolds, false, true},
    {"logical fields come across as 0 and 1",
     [](Office& o) {
         // The field is retyped in place and each of the three rows gets one of the possible
         // values. The condition turns NULL into 'n' because group_concat skips NULLs, and expects
         // 1.0 and 0.0 since the store's column holds real numbers.
         auto& t = o.table(u"Sklad"_s);
         t.fields[t.column(u"SS"_s)].type = paradox::Logical;
         t.rows[0][t.column(u"SS"_s)] = true;
         t.rows[1][t.column(u"SS"_s)] = false;
         t.rows[2][t.column(u"SS"_s)] = Null{};
     },
     {},
     {},
     0,
     {},
     {u"(SELECT group_concat(coalesce(SS, 'n'), ',') FROM (SELECT SS FROM Sklad ORDER BY SID, StID)) = '1.0,0.0,n'"_s}},
    {"an empty table comes across empty",
     [](Office& o) { o.table(u"Sklad"_s).rows.clear(); },
     {},
     {},
     0,
     {u"Sklad.DB                  0           0          0"_s},
     {u"(SELECT count(*) FROM Sklad) = 0 AND (SELECT count(*) FROM Tovar) = 3"_s}},
    {"a read-only source directory is read", {}, {}, {}, 0, {}, kSmallOfficeHolds, true},
    {"a field the store does not have stops the import",
     [](Office& o) {
         o.table(u"postavshik"_s).addField({u"PFax"_s, paradox::Alpha, 10}, u"12-34"_s);
     },
     {},
     {},
     1,
     {u"postavshik.DB: поля PFax нет в базе данных"_s, u"ничего не записано"_s}},
    {"a field of the store missing from a table stops the import",
     [](Office& o) { o.table(u"Tovar"_s).removeField(u"TSum"_s); },
     {},
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: поля TSum нет в таблице"_s}},
    {"a type that cannot hold the store's stops the import",
     [](Office& o) {
         // The field goes and comes back under the same name with another type, so the check for
         // missing and unknown names passes and the comparison of types is what must stop the
         // import.
         auto& t = o.table(u"Tovar"_s);
         t.removeField(u"TEdIzm"_s);
         t.addField({u"TEdIzm"_s, paradox::Number}, 1.0);
     },
     {},
     {},
     1,
     {u"Tovar.DB: поле TEdIzm типа number не переносится в поле базы данных типа «строка из 4 символов»"_s}},
    {"a table with a memo field is refused before its memo file is opened",
     [](Office& o) {
         o.table(u"pokupatel"_s).addField({u"PokNote"_s, paradox::Memo, 11}, Null{});
     },
     [](const QString& dir) {
         QFile mb(QDir(dir).filePath(u"pokupatel.MB"_s));
         ASSERT_TRUE(mb.open(QIODevice::WriteOnly));
         mb.write(QByteArray(4096, '\1'));  // a size that makes pxlib 0.6.8 abort
     },
     {},
     1,
     {u"pokupatel.DB: поле PokNote имеет тип memo"_s}},
    {"a truncated table stops the import",
     {},
     [](const QString& dir) { truncateFile(QDir(dir).filePath(u"Nakladnaya.DB"_s), 2048); },
     {u"--skip-bad-rows"_s},
     1,
     {u"Nakladnaya.DB: файл обрезан: 2048 байт, а по заголовку их 4096"_s}},
    {"a table cut inside its header is refused before pxlib reads it",
     {},
     [](const QString& dir) { truncateFile(QDir(dir).filePath(u"Tovar.DB"_s), 30); },
     {},
     1,
     {u"Tovar.DB: файл обрезан или это не таблица Paradox: 30 байт, в нём нет целого заголовка"_s}},
    {"what pxlib says of a table it cannot read goes into the report",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 0x39, "ee"); },
     {},
     1,
     {u"Tovar.DB: pxlib: Paradox file has unknown file version (0xEE)"_s,
      u"Tovar.DB: файл не читается как таблица Paradox"_s}},
    // Damaged or hostile headers and blocks: each is refused before pxlib or our reader reads a record.
    {"a record size smaller than the fields is refused, also with --skip-bad-rows",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 0, "0a00"); },
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: поле TName занимает байты 9–43 записи, а по заголовку в записи 10 байт; заголовок повреждён"_s}},
    {"a field length past the record is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), kGoodsDescriptions + 2 * 2 + 1, "ff"); },
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: поле TEdIzm занимает байты 44–298 записи, а по заголовку в записи 79 байт; заголовок повреждён"_s}},
    {"a field shorter than its type is refused",
     {},
     [](const QString& dir) {
         // One size byte alone would also upset the record size. The seven fields take 79 bytes;
         // cutting TSum from 8 to 1 leaves 72, which is 0x48, so the header still adds up and the
         // length of a currency field is the one thing left to refuse.
         setBytes(tovar(dir), 0, "4800");
         setBytes(tovar(dir), kGoodsDescriptions + 6 * 2 + 1, "01");
     },
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: поле TSum типа currency длиной 1 байт, а у этого типа их 8; заголовок повреждён"_s}},
    {"a field count past the header is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 0x21, "ff7f"); },
     {},
     1,
     {u"Tovar.DB: заголовок повреждён: описания 32767 полей не помещаются в его 2048 байт"_s}},
    {"field names that do not end in the header are refused",
     {},
     [](const QString& dir) { unterminate(tovar(dir), kGoodsNames); },
     {},
     1,
     {u"Tovar.DB: заголовок повреждён: имя поля №1 не кончается в его 2048 байтах"_s}},
    {"a header with fewer records than its blocks is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 6, "02000000"); },
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: в заголовке записей 2, а в блоках данных 3; файл повреждён"_s}},
    {"a record count of FFFFFFFF is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 6, "ffffffff"); },
     {u"--skip-bad-rows"_s},
     1,
     {u"Tovar.DB: в заголовке записей 4294967295, а в блоках данных 3; файл повреждён"_s}},
    {"a data block linked to itself is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), kHeaderSize, "0100"); },
     {},
     1,
     {u"Tovar.DB: цепочка блоков данных замыкается на блоке 1; файл повреждён"_s}},
    {"a data block linked past the file is refused",
     {},
     [](const QString& dir) { setBytes(tovar(dir), kHeaderSize, "0500"); },
     {},
     1,
     {u"Tovar.DB: ссылка на блок данных 5, а блоков в файле по заголовку 1; файл повреждён"_s}},
    {"a data block with more records than it holds is refused",
     {},
     [](const QString& dir) {
         // Numbers are little-endian: 0x7b70 is 31600, or 400 records of 79 bytes, which makes 401
         // records with the first. The count in the header becomes 0x191, also 401, so that the
         // comparison of the two counts passes and the room in the block, 25 records, has to
         // decide.
         setBytes(tovar(dir), kHeaderSize + 4, "707b");  // the last record 400 records on
         setBytes(tovar(dir), 6, "91010000");            // and the header agrees
     },
     {},
     1,
     {u"Tovar.DB: в блоке данных 1 по его заголовку записей 401, а помещается 25; файл повреждён"_s}},
    {"an encrypted table is refused with its own message",
     {},
     [](const QString& dir) { setBytes(tovar(dir), 0x25, "01020304"); },
     {},
     1,
     {u"Tovar.DB: таблица зашифрована паролем; зашифрованные таблицы не переносятся: снимите пароль в Paradox"_s}},
    {"a type byte above 0x7f is named as it stands",
     {},
     [](const QString& dir) { setBytes(tovar(dir), kGoodsDescriptions + 2 * 2, "99"); },
     {},
     1,
     {u"Tovar.DB: поле TEdIzm типа 0x99 не переносится в поле базы данных типа «строка из 4 символов»"_s}},
    // cp1251 "Б" is 0xC1, never a byte of UTF-8; "Р" is 0xD0, which starts a character that the value cuts.
    {"one text that is no UTF-8 leaves the table's other texts readable",
     latinTextBut(u"Б"_s),
     {},
     {u"--codepage"_s, u"UTF-8"_s, u"--skip-bad-rows"_s},
     0,
     {u"postavshik.DB, запись 1, поле PName2, значение «\uFFFD»: текст не читается в кодировке UTF-8"_s,
      u"postavshik.DB             3           2          1"_s},
     {u"(SELECT group_concat(PID) FROM postavshik) = '2.0,3.0'"_s, u"(SELECT count(*) FROM Tovar) = 3"_s}},
    {"a text cut inside a character is reported, not stored short",
     latinTextBut(u"abР"_s),
     {},
     {u"--codepage"_s, u"UTF-8"_s, u"--skip-bad-rows"_s},
     0,
     {u"postavshik.DB, запись 1, поле PName2, значение «ab\uFFFD»: текст не читается в кодировке UTF-8"_s,
      u"postavshik.DB             3           2          1"_s},
     {u"(SELECT group_concat(PID) FROM postavshik) = '2.0,3.0'"_s}},
    {"a missing table stops the import",
     {},
     [](const QString& dir) { QFile::remove(QDir(dir).filePath(u"Sklad.DB"_s)); },
     {},
     1,
     {u"Sklad.DB: файла нет в каталоге"_s}},
    {"text longer than the store's field is reported and nothing written",
     [](Office& o) {
         // The file's field is widened to 20 so that the name fits there. It has 18 characters and
         // the store takes 17, so the refusal comes from the store's limit. Row 1 in memory is
         // record 2 in the report.
         auto& t = o.table(u"postavshik"_s);
         t.fields[t.column(u"PName1"_s)].length = 20;
         t.rows[1][t.column(u"PName1"_s)] = u"Белов-Новосельцевъ"_s;
     },
     {},
     {},
     1,
     {u"postavshik.DB, запись 2, поле PName1, значение «Белов-Новосельцевъ»: текст длиннее 17 символов (18)"_s,
      u"записей, которые не переносятся: 1"_s}},
    {"with --skip-bad-rows a text too long leaves its record out",
     [](Office& o) {
         // The same long name as in the case before, now with the option: of three records read,
         // two are written and one is left out, which are the three numbers in the summary line.
         auto& t = o.table(u"postavshik"_s);
         t.fields[t.column(u"PName1"_s)].length = 20;
         t.rows[1][t.column(u"PName1"_s)] = u"Белов-Новосельцевъ"_s;
     },
     {},
     {u"--skip-bad-rows"_s},
     0,
     {u"postavshik.DB, запись 2, поле PName1"_s, u"postavshik.DB             3           2          1"_s},
     {u"(SELECT group_concat(PID) FROM postavshik) = '1.0,3.0'"_s, u"(SELECT count(*) FROM Tovar) = 3"_s}},
    {"a duplicate key is reported and its record left out",
     [](Office& o) {
         auto& t = o.table(u"Nakladnaya"_s);
         t.rows.insert(1, t.rows[0]);
         // The copy gets another sum so that the condition can tell the two apart. A stored sum of
         // 4900 shows that the first record with the key stays and the later one is left out.
         t.rows[1][t.column(u"NSum"_s)] = 1.0;
     },
     {},
     {u"--skip-bad-rows"_s},
     0,
     {u"Nakladnaya.DB, запись 2, поле NID, значение «1»: такой ключ уже есть"_s},
     {u"(SELECT NSum FROM Nakladnaya WHERE NID = 1) = 4900 AND (SELECT count(*) FROM Nakladnaya) = 3"_s}},
    {"a second blank key is reported",
     [](Office& o) {
         // Row 0 is the customer with a NULL number. One blank key is accepted, as the whole
         // office shows, so it takes this copy to bring on the refusal.
         auto& t = o.table(u"pokupatel"_s);
         t.rows.insert(1, t.rows[0]);
     },
     {},
     {},
     1,
     {u"pokupatel.DB, запись 2, поле PokID, значение пустое: второй пустой ключ"_s}},
    // Refusals found once every row is in still name the record, past records left out before.
    {"a second blank key after a record left out is named by its own record",
     [](Office& o) {
         // After both inserts the file holds the blank key, a copy of customer 1 with a text of 9
         // characters where 6 fit, a second blank key, customer 1 and customer 2. Record 2 is
         // dropped for its text, which makes the second blank key the second row kept. The report
         // must still call it record 3, and the summary must read 5, 3 and 2.
         auto& t = o.table(u"pokupatel"_s);
         t.fields[t.column(u"PokPay"_s)].length = 10;
         t.rows.insert(1, t.rows[1]);
         t.rows[1][t.column(u"PokPay"_s)] = u"наличными"_s;
         t.rows.insert(2, t.rows[0]);
     },
     {},
     {u"--skip-bad-rows"_s},
     0,
     {u"pokupatel.DB, запись 2, поле PokPay, значение «наличными»: текст длиннее 6 символов (9)"_s,
      u"pokupatel.DB, запись 3, поле PokID, значение пустое: второй пустой ключ"_s,
      u"pokupatel.DB              5           3          2"_s},
     {u"(SELECT count(*) FROM pokupatel WHERE PokID IS NULL) = 1 AND (SELECT count(*) FROM pokupatel) = 3"_s}},
    {"a table of many data blocks comes across whole and in its order",
     [](Office& o) {
         auto& t = o.table(u"Nakladnaya"_s);
         // A copy, not a reference, because the next line empties the list it comes from.
         const paradox::Row model = t.rows[0];
         t.rows.clear();
         for (int i = 1; i <= 2000; ++i) {
             t.rows.append(model);
             // Numbers from 1 to 2000 add up to 2000 * 2001 / 2 = 2001000, so a lost or doubled
             // record shows in the count or the sum. The second condition compares neighbouring
             // rowids and fails if blocks were read out of order.
             t.rows.last()[t.column(u"NID"_s)] = double(i);
         }
     },
     {},
     {},
     0,
     {u"Nakladnaya.DB          2000        2000          0"_s},
     {u"(SELECT count(*) || '|' || sum(NID) FROM Nakladnaya) = '2000|2001000.0'"_s,
      u"NOT EXISTS (SELECT 1 FROM Nakladnaya a JOIN Nakladnaya b ON b.rowid = a.rowid + 1 WHERE b.NID <> a.NID + 1)"_s}},
    {"numbers that are no numbers are reported",
     [](Office& o) {
         // Two of the three goods get a value that no count can have, one of each kind, since
         // infinity and NaN are reported in different words. The third stays as it was and is the
         // one row expected in the store.
         auto& t = o.table(u"Tovar"_s);
         t.rows[0][t.column(u"TKol-vo"_s)] = std::numeric_limits<double>::infinity();
         t.rows[1][t.column(u"TKol-vo"_s)] = std::nan("");
     },
     {},
     {u"--skip-bad-rows"_s},
     0,
     {u"Tovar.DB, запись 1, поле TKol-vo, значение «inf»: бесконечное число"_s,
      u"Tovar.DB, запись 2, поле TKol-vo, значение «NaN»: это не число"_s},
     {u"(SELECT group_concat(TID) FROM Tovar) = '3.0'"_s}},
    {"a number with more digits than a double keeps is reported",
     [](Office& o) {
         auto& t = o.table(u"Nakladnaya"_s);
         // The value has 19 significant digits, more than a double can tell apart, so storing it
         // would silently change it.
         t.rows[0][t.column(u"NCena"_s)] = Decimal{"12345678901234567.89"};
     },
     {},
     {},
     1,
     {u"Nakladnaya.DB, запись 1, поле NCena, значение «12345678901234567.89»: в числе больше значащих цифр"_s}},
    {"a date past the year 9999 is reported",
     [](Office& o) {
         auto& t = o.table(u"Nakladnaya"_s);
         t.rows[2][t.column(u"NDate"_s)] = QDate(10000, 3, 1);
     },
     {},
     {},
     1,
     {u"Nakladnaya.DB, запись 3, поле NDate"_s, u"дата вне допустимого диапазона"_s}},
    {"a directory that holds tables is refused and kept",
     {},
     {},
     {},
     1,
     {u"уже есть таблицы: postavshik, Tovar, Sklad, Nakladnaya, pokupatel"_s},
     {},
     false,
     false,
     true},
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Import : public ::testing::TestWithParam<Case> {};

// Prepares one case, runs the import once and then checks status, text, source files and target.
// The order of preparation counts: change, write, damage, snapshot, and after that permissions and
// environment.
TEST_P(Import, ComesAcrossOrSaysWhyNot) {
    const Case& c = GetParam();
    TempStore store(c.targetHasTables ? TempStore::Content::Demo : TempStore::Content::None);
    // Counted before the run, so that a refused import can be shown to have kept the invoices
    // already there.
    const int demoInvoices = c.targetHasTables ? store.count(u"Nakladnaya"_s) : 0;
    QTemporaryDir work;
    const QString source = work.filePath(u"office"_s);
    ASSERT_TRUE(QDir().mkpath(source));
    Office office = paradox::smallOffice();
    if (c.change) c.change(office);
    office.write(source);
    if (c.damage) c.damage(source);
    // Taken after the damage, so that the case's own changes to the files are not put down to the
    // tool.
    const auto before = snapshot(source);

    RunAs as;
    if (c.readOnlySource) {
        // Files lose their write permission and so does the directory, which means the tool can
        // neither alter a table nor create anything beside it. The directory keeps its execute
        // bits, as the files in it could not be reached without them.
        for (const QString& f : before.keys())
            QFile::setPermissions(QDir(source).filePath(f),
                                  QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(source, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
        // The switch is made just for root, who ignores file modes and is also the one allowed to
        // change user. Run by anyone else, the modes already hold.
        as.nobody = geteuid() == 0;
        if (as.nobody) {
            const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup;
            // Temporary directories are made for their owner alone, so nobody could not get
            // through them to the source or the target. The target also has to be writable for
            // others, because the database is created there.
            for (const QString& dir : {work.path(), QFileInfo(store.dir()).path()}) QFile::setPermissions(dir, open);
            QFile::setPermissions(store.dir(), open | QFile::WriteOther | QFile::WriteGroup);
        }
    }
    if (c.decimalComma) {
        const QString locales = russianLocaleDir();
        ASSERT_FALSE(locales.isEmpty()) << "localedef could not make ru_RU.UTF-8";
        // LOCPATH sends glibc to the locale made for the test, and LC_ALL overrides other locale
        // settings the test may have inherited.
        as.env.insert(u"LOCPATH"_s, locales);
        as.env.insert(u"LC_ALL"_s, u"ru_RU.UTF-8"_s);
    }

    const ToolRun run = tarveloDb(QStringList{u"import"_s, source, store.dir()} + c.options, as);
    const QString output = run.out + run.err;
    EXPECT_EQ(run.status, c.status) << output.toStdString();
    for (const QString& line : c.lines)
        EXPECT_TRUE(output.contains(line)) << line.toStdString() << "\n---\n" << output.toStdString();
    // The search respects letter case: the tool's own report writes "pxlib:", while "PXLib" would
    // be text the library printed past it.
    EXPECT_FALSE(output.contains(u"PXLib"_s)) << "pxlib printed on its own:\n" << output.toStdString();
    EXPECT_FALSE(run.out.contains(u'\r')) << "progress drawn where there is no terminal";
    EXPECT_EQ(snapshot(source), before) << "the source files changed";
    // Through one pipe, as `2>&1 | less` reads it, the report comes before the line that points to it.
    if (run.status == 1 && run.err.contains(u"строки отчёта выше"_s) && !c.targetHasTables) {
        // The first run read the two streams apart, which loses their order, so the tool runs
        // again with both in one pipe. The first run failed, so the target should be as empty as
        // before and the second meets the same conditions.
        QProcess merged;
        merged.setProcessEnvironment(as.env);
        merged.setProcessChannelMode(QProcess::MergedChannels);
        merged.start(QStringLiteral(TARVELO_DB), QStringList{u"import"_s, source, store.dir()} + c.options);
        merged.waitForFinished(60000);
        const QString both = QString::fromLocal8Bit(merged.readAll());
        // If the failure line is missing this is -1, and as no position is below that, each
        // comparison in the loop fails too.
        const qsizetype failure = both.indexOf(u"tarvelo-db: импорт не выполнен"_s);
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_LT(both.indexOf(line), failure) << line.toStdString() << "\n---\n" << both.toStdString();
    }

    if (c.targetHasTables) {
        EXPECT_EQ(store.count(u"Nakladnaya"_s), demoInvoices);
    } else if (c.status != 0) {
        // Hidden entries are listed as well, since the directory an import works in has a name
        // that starts with a dot.
        EXPECT_EQ(QDir(store.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
            << "a failed import left files in the target";
    } else {
        // The database file must be the one entry, which also rules out a log beside it and a
        // working directory not cleaned up.
        EXPECT_EQ(QDir(store.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{data::kDatabaseFile});
        for (const QString& condition : c.holds)
            EXPECT_EQ(store.scalar(u"SELECT "_s + condition).toInt(), 1) << condition.toStdString();
    }
}

// The rows come in before the store's rules; the store that results is the one `tarvelo-db create`
// makes, its change ledger counting the rows.
TEST(ImportedStore, HoldsWhatCreateMakesAndALedgerOfItsRows) {
    TempStore created(TempStore::Content::Empty);
    TempStore imported(TempStore::Content::None);
    QTemporaryDir work;
    const QString source = work.filePath(u"office"_s);
    ASSERT_TRUE(QDir().mkpath(source));
    paradox::smallOffice().write(source);
    const ToolRun run = tarveloDb({u"import"_s, source, imported.dir()});
    ASSERT_EQ(run.status, 0) << (run.out + run.err).toStdString();

    // Sorted by type and name, so the order in which the two commands create things does not
    // matter, while a table, index or trigger that differs in its SQL text does.
    const QString schema = u"SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name"_s;
    EXPECT_EQ(imported.rows(schema, 4), created.rows(schema, 4));
    for (const QString& table : {u"postavshik"_s, u"Tovar"_s, u"Sklad"_s, u"Nakladnaya"_s, u"pokupatel"_s})
        EXPECT_EQ(imported.scalar(u"SELECT rows FROM kit_changes WHERE name = ?"_s, {table}).toInt(),
                  imported.count(table))
            << table.toStdString();
}

// Status 2 stands for a command line that cannot be understood, 1 for an import that was tried and
// failed, and 0 for success, help included. A caller's script can tell the first two apart.
TEST(ImportArguments, ExitStatusesSayWhatWentWrong) {
    TempStore store(TempStore::Content::None);
    const QString target = store.dir();
    struct ArgCase {
        QStringList args;
        int status;
    };
    const ArgCase cases[] = {
        {{}, 2},
        {{u"only-source"_s}, 2},
        {{u"a"_s, target, u"--frobnicate"_s}, 2},
        {{u"a"_s, target, u"--codepage"_s}, 2},
        {{u"a"_s, target, u"--codepage"_s, u"no-such-code-page"_s}, 2},
        {{u"/no/such/office"_s, target}, 1},
        {{u"--help"_s}, 0},
    };
    for (const ArgCase& c : cases) {
        const ToolRun run = tarveloDb(QStringList{u"import"_s} + c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(u' ').toStdString() << "\n" << run.err.toStdString();
        if (c.status != 0) {
            EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.args.join(u' ').toStdString();
        }
    }
    EXPECT_TRUE(tarveloDb({u"--help"_s}).out.contains(u"tarvelo-db import ИСТОЧНИК КАТАЛОГ"_s));
    // Checked once after the whole list, as several of the refused commands named this directory
    // as their target.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

TEST(ImportOnATerminal, DrawsAProgressLinePerTable) {
    TempStore store(TempStore::Content::None);
    QTemporaryDir work;
    paradox::smallOffice().write(work.path());
    // script(1) gives the tool a terminal of its own.
    const QString command = u"'%1' import '%2' '%3'"_s.arg(QStringLiteral(TARVELO_DB), work.path(), store.dir());
    const ToolRun run = [&] {
        QProcess p;
        // With -e script passes on the exit status of the command; without it the check of the
        // status would see script's own. The typescript goes to /dev/null because the output is
        // read from the pipe.
        p.start(u"script"_s, {u"-qec"_s, command, u"/dev/null"_s});
        p.waitForFinished(60000);
        // On a terminal both streams arrive as one, so out holds everything and err stays empty.
        return ToolRun{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), {}};
    }();
    ASSERT_EQ(run.status, 0) << run.out.toStdString();
    // Each progress line begins with a carriage return and the sequence that clears the line, so
    // one table overwrites the last. The small office has three rows in each table, hence "3 из
    // 3". The parameterized test holds the opposite: no carriage return in a pipe.
    for (const char* table : {"postavshik.DB", "Tovar.DB", "Sklad.DB", "Nakladnaya.DB", "pokupatel.DB"})
        EXPECT_TRUE(run.out.contains(u"\r\033[K%1: 3 из 3"_s.arg(QString::fromLatin1(table)))) << table << "\n"
                                                                                               << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u"tarvelo-db alias TARVELO "_s + store.dir())) << run.out.toStdString();
}

// An import stopped in the middle of its fill: its report goes to a pipe that nobody reads, so it
// waits in a write with its directory aside made and its database half filled.
class StalledImport {
public:
    // Starts the tool with its standard output on the pipe and keeps the reading end open without
    // reading. That end must stay open while the tool is meant to stall: with no reader left, a
    // write would fail or kill the tool instead of waiting. If the pipe or the start fails, pid_
    // is 0 and started() says so.
    StalledImport(const QString& source, const QString& target) {
        if (::pipe(report_) != 0) return;
        const QByteArray program = TARVELO_DB, s = QFile::encodeName(source), t = QFile::encodeName(target);
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("import"),
                        const_cast<char*>(s.constData()), const_cast<char*>(t.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report_[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, report_[0]);
        // posix_spawn returns an error number and may leave the pid undefined on failure, so it is
        // set back to 0.
        if (posix_spawn(&pid_, program.constData(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(report_[1]);
    }
    // The process is killed before the reading end is closed, so it does not wake up with a broken
    // pipe and get the chance to tidy up.
    ~StalledImport() {
        kill();
        ::close(report_[0]);
    }
    // A copy would kill the same process and close the same descriptor a second time.
    StalledImport(const StalledImport&) = delete;
    StalledImport& operator=(const StalledImport&) = delete;

    bool started() const { return pid_ > 0; }
    // SIGKILL cannot be caught, so the tool leaves its directory behind as a crash would. Waiting
    // for it makes sure that it is gone, with its files closed, before the test goes on. The guard
    // lets the destructor call this again and keeps 0 from reaching ::kill, where it means the
    // caller's whole process group.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    int report_[2] = {-1, -1};
    pid_t pid_ = 0;
};

// QDir::System adds links that lead nowhere and special files, which a plain listing would hide.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Goes through the life of a leftover directory: made by a stalled import, spared by a second
// import while the first still runs, and removed by a third once its owner has been killed. Things
// with similar names are put beside it before the third, to show that the name alone does not get
// them deleted.
TEST(ImportLeftovers, AKilledImportsDirectoryGoesAtTheNextImportAndNothingElse) {
    TempStore store(TempStore::Content::None);
    const QString target = store.dir();
    QTemporaryDir work;
    const QString small = work.filePath(u"small"_s), stalling = work.filePath(u"stalling"_s);
    ASSERT_TRUE(QDir().mkpath(small) && QDir().mkpath(stalling));
    paradox::smallOffice().write(small);
    // Goods names a character longer than the store takes: a report line for each of many records.
    Office office = paradox::smallOffice();
    auto& goods = office.table(u"Tovar"_s);
    goods.fields[goods.column(u"TName"_s)].length = 36;
    const paradox::Row model = goods.rows[0];
    goods.rows.clear();
    // A Linux pipe holds 65536 bytes by default, and 3000 lines pass that at 22 bytes each, which
    // the table, record and field names alone exceed. Each record has its own number, so the
    // length of the name is its one fault.
    for (int i = 1; i <= 3000; ++i) {
        goods.rows.append(model);
        goods.rows.last()[goods.column(u"TID"_s)] = double(i);
        goods.rows.last()[goods.column(u"TName"_s)] = QString(36, u'Щ');
    }
    office.write(stalling);

    StalledImport running(stalling, target);
    ASSERT_TRUE(running.started());
    QString aside;
    // The tool runs on its own time, so the test looks every 10 ms until the directory appears and
    // gives up after about a minute.
    for (int waited = 0; aside.isEmpty() && waited < 60000; waited += 10) {
        const QStringList found = QDir(target).entryList({u".tarvelo-import-*"_s}, QDir::Dirs | QDir::Hidden);
        if (!found.isEmpty()) aside = QDir(target).filePath(found.first());
        QThread::msleep(10);
    }
    ASSERT_FALSE(aside.isEmpty()) << "the stalled import made no directory aside";

    // Another import meanwhile leaves the running one's directory alone.
    const ToolRun meanwhile = tarveloDb({u"import"_s, small, target});
    ASSERT_EQ(meanwhile.status, 0) << (meanwhile.out + meanwhile.err).toStdString();
    // The directory is there while its process lives, so it must be left alone, and the output may
    // not claim a removal either.
    EXPECT_TRUE(QFileInfo(aside).isDir()) << "the running import's directory was removed";
    EXPECT_FALSE(meanwhile.out.contains(u"удалён каталог"_s)) << meanwhile.out.toStdString();

    running.kill();
    // Makes sure that the kill came late enough to leave a real remnant, with a database in it,
    // for the next import to clear.
    ASSERT_TRUE(QFileInfo::exists(QDir(aside).filePath(data::kDatabaseFile)));
    // Beside it, things named like it that are not what an import leaves.
    struct NotOurs {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    // Each differs from a remnant in one way: a directory with a foreign file beside the database,
    // a link to a directory, a plain file, and a directory whose ending is shorter than the
    // others' six characters.
    const NotOurs others[] = {
        {".tarvelo-import-Notes1",
         [](const QString& path) {
             QDir().mkpath(path);
             QFile(QDir(path).filePath(data::kDatabaseFile)).open(QIODevice::WriteOnly);
             QFile(QDir(path).filePath(u"notes.txt"_s)).open(QIODevice::WriteOnly);
         }},
        {".tarvelo-import-Link01",
         [&](const QString& path) {
             // The link's target lies outside the import's directory and holds a database file
             // alone, so a cleanup that followed the link would take it for a remnant. The last
             // check of the test looks for this file.
             const QString elsewhere = work.filePath(u"elsewhere"_s);
             QDir().mkpath(elsewhere);
             QFile(QDir(elsewhere).filePath(data::kDatabaseFile)).open(QIODevice::WriteOnly);
             QFile::link(elsewhere, path);
         }},
        {".tarvelo-import-File01", [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); }},
        {".tarvelo-import-old", [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const NotOurs& o : others) o.make(QDir(target).filePath(QString::fromLatin1(o.name)));
    // Listed while the second import's database is still there. The third import puts a file of
    // that name back, so the lists should differ by the killed import's directory and nothing
    // else.
    const QStringList kept = entriesOf(target);

    // The second import filled the target, and an import into a directory that holds tables is
    // refused, so its database has to go first.
    ASSERT_TRUE(QFile::remove(QDir(target).filePath(data::kDatabaseFile)));
    const ToolRun next = tarveloDb({u"import"_s, small, target});
    ASSERT_EQ(next.status, 0) << (next.out + next.err).toStdString();
    EXPECT_TRUE(next.out.contains(u"удалён каталог %1, оставшийся от прерванной команды"_s.arg(aside)))
        << next.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(aside)) << "the killed import's directory is still there";
    QStringList expected = kept;
    expected.removeOne(QFileInfo(aside).fileName());
    EXPECT_EQ(entriesOf(target), expected);
    EXPECT_TRUE(QFileInfo::exists(work.filePath(u"elsewhere/"_s + data::kDatabaseFile)));
}

// A clerk's program killed with a save in its log, and then the data file removed: the log is not the
// new database's, which would take its pages for its own and be corrupt. The import makes nothing.
TEST(ImportTarget, WithTheLogOfARemovedFileIsRefusedAndKeptAsItWas) {
    TempStore store;
    store.killWriterAfter(u"INSERT INTO postavshik (PID, PName1) VALUES (777, 'Последний')"_s);
    store.removeDataFile(TempStore::InItsPlace::Nothing);
    const auto before = snapshot(store.dir());
    // Confirms the setup: the killed writer left its log and shared memory file, and the data file
    // is gone. Without this, a refusal could have another cause.
    ASSERT_EQ(before.keys(), (QStringList{u"tarvelo.sqlite-shm"_s, u"tarvelo.sqlite-wal"_s}));
    QTemporaryDir work;
    paradox::smallOffice().write(work.path());

    const ToolRun run = tarveloDb({u"import"_s, work.path(), store.dir()});
    EXPECT_EQ(run.status, 1) << (run.out + run.err).toStdString();
    EXPECT_TRUE(run.err.contains(u"нет файла базы данных tarvelo.sqlite, но есть его журнал"_s))
        << run.err.toStdString();
    EXPECT_EQ(snapshot(store.dir()), before);
    // The snapshot covers files, so this listing is what would show a directory left behind.
    EXPECT_EQ(QDir(store.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before.keys());
}

// A disk that fills while the rows go in ends the import with the cause, in Russian, not with the
// refusals of the rows that came after the engine gave the whole transaction up.
TEST(ImportTarget, OnAFullDiskSaysSo) {
    TempStore store(TempStore::Content::None);
    QTemporaryDir work;
    const QString source = work.filePath(u"office"_s), disk = work.filePath(u"disk"_s);
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(disk));
    Office office = paradox::smallOffice();
    // Enough invoices that the engine's cache spills onto the disk before the rows are all in.
    auto& invoices = office.table(u"Nakladnaya"_s);
    // The numbers run from 1000 to 60999, clear of the three invoices already there, so no row is
    // refused for its key and the disk is what ends the import.
    for (int i = 0; i < 60000; ++i) {
        invoices.rows.append(invoices.rows.first());
        invoices.rows.last()[invoices.column(u"NID"_s)] = 1000.0 + i;
    }
    office.write(source);

    // The small disk is set up in the child just before the tool starts there, and the target is a
    // folder on it. The source lies outside it and takes none of its 1 MB.
    const ToolRun run = tarveloDb({u"import"_s, source, disk + u"/office"_s}, {.inChild = onASmallDisk(disk, u"1m"_s)});
    // This status means that the disk could not be set up, which says nothing about the import, so
    // the test is skipped and not failed.
    if (run.status == kNoSmallDisk) GTEST_SKIP() << "no small disk can be mounted here";
    EXPECT_EQ(run.status, 1) << (run.out + run.err).toStdString();
    EXPECT_TRUE(run.err.contains(u"нет места на диске"_s)) << run.err.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(u"нет таблицы"_s)) << (run.out + run.err).toStdString();
}

// Case names are sentences, while GoogleTest wants letters, digits and underscores, so caseNameOf
// turns them into test names. Two cases may not end up with the same one.
INSTANTIATE_TEST_SUITE_P(Offices, Import, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseNameOf(info.param.name); });

}  // namespace
