// `tarvelo-db export` read back by a strict reader of RFC 4180: the same rows and values, Cyrillic,
// quotes, separators and line breaks inside values included, in both the plain and the spreadsheet
// form; and its progress, redrawn on a terminal and plain lines elsewhere.

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>
#include <optional>

#include "ToolRun.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct Field {
    QString text;
    // Kept apart from the text because a null and an empty text both read as "" and differ only in
    // this flag.
    bool quoted = false;
};
using Records = QList<QList<Field>>;

// RFC 4180 read strictly: CR LF after every record, a quote only around a whole field or doubled
// inside a quoted one, a bare CR or LF only inside quotes, and nothing but UTF-8.
std::optional<Records> readCsv(const QByteArray& bytes, QChar separator) {
    // Stateless makes a sequence cut off at the end of the input an error at once, where a decoder
    // with state would wait for the rest in a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    Records records;
    QList<Field> record;
    qsizetype at = 0;
    const qsizetype n = s.size();
    // Each pass reads one field and what ends it. For 1,"a""b" and CR LF, the first pass gives 1,
    // the second gives a"b with quoted set, and the line end then closes a record of two fields.
    while (at < n) {
        Field f;
        if (s[at] == u'"') {
            f.quoted = true;
            // The loop has no condition of its own: it is left at the closing quote, or with a
            // failure when the input ends first.
            for (++at;; ++at) {
                if (at >= n) return std::nullopt;
                if (s[at] != u'"') {
                    f.text += s[at];
                } else if (at + 1 < n && s[at + 1] == u'"') {
                    f.text += u'"';
                    // Steps over the first quote of the pair; the loop's own step passes the
                    // second, so the pair adds one character.
                    ++at;
                } else {
                    // The break skips the loop's step, so the closing quote is passed here.
                    ++at;
                    break;
                }
            }
        } else {
            // A CR ends the field whatever follows it; the check for CR LF below then rejects a
            // bare one. Nothing is read when a separator comes at once, which gives an empty
            // unquoted field.
            for (; at < n && s[at] != separator && s[at] != u'\r'; ++at) {
                if (s[at] == u'"' || s[at] == u'\n') return std::nullopt;
                f.text += s[at];
            }
        }
        record.append(f);
        if (at < n && s[at] == separator) {
            ++at;
        } else if (s.mid(at, 2) == u"\r\n"_s) {
            // At the end of the input mid() gives an empty string, so a last record without its CR
            // LF does not get here and is refused below.
            at += 2;
            records.append(record);
            record.clear();
        } else {
            // Also reached by text after a closing quote, as in "a"b.
            return std::nullopt;
        }
    }
    // Not empty only when the input stops right behind a separator, as in "a,": the field after it
    // was never read. Empty input gives zero records and no failure.
    if (!record.isEmpty()) return std::nullopt;
    return records;
}

QStringList texts(const QList<Field>& record) {
    QStringList t;
    for (const Field& f : record) t.append(f.text);
    return t;
}

// A sibling of the data directory, so the exported file does not land among the store's own files.
QString exportFile(const TempStore& store, const QString& name) { return QDir(store.dir()).filePath(u"../"_s + name); }

// The stored fields in export order. The goods below fill only four of the seven; the others must
// come out as empty fields.
const QStringList kGoodsHeader = {u"TID"_s, u"TName"_s, u"TEdIzm"_s, u"TKol-vo"_s, u"TCena"_s, u"TPID"_s, u"TSum"_s};

TEST(Export, ReadsBackAsTheStoredRowsInBothForms) {
    struct Goods {
        qlonglong tid;
        QVariant name, price;
        QString plainPrice, excelPrice;
    };
    // The keys are out of order on purpose, as the export has to sort them. 0.1 + 0.2 needs 17
    // digits to read back as the same double, and 1e-07 has no decimal point, so both forms write
    // it alike. Row 8 holds an empty text and row 4 nulls.
    const Goods goods[] = {
        {5, u"Гвозди, 100 мм"_s, 0.1, u"0.1"_s, u"0,1"_s},
        {3, u"Шуруп \"Саморез\" 5×40"_s, 0.1 + 0.2, u"0.30000000000000004"_s, u"0,30000000000000004"_s},
        {9, u"Клей; тюбик"_s, 1e-7, u"1e-07"_s, u"1e-07"_s},
        {1, u"две\nстроки"_s, 123456789012345.0, u"123456789012345"_s, u"123456789012345"_s},
        {7, u"с\r\nпереводом строки"_s, -2.5, u"-2.5"_s, u"-2,5"_s},
        {2, u"возврат\rкаретки"_s, 1000000.0, u"1000000"_s, u"1000000"_s},
        {8, u""_s, 1e21, u"1e+21"_s, u"1e+21"_s},
        {4, QVariant(), QVariant(), QString(), QString()},
        {6, u"  пробелы по краям  "_s, 0.000001, u"0.000001"_s, u"0,000001"_s},
        {10, u"ёЁ № «ёлка»"_s, qlonglong(42), u"42"_s, u"42"_s},
    };
    TempStore store(TempStore::Content::Empty);
    for (const Goods& g : goods)
        store.exec(u"INSERT INTO Tovar (TID, TName, TCena, \"TKol-vo\") VALUES (?, ?, ?, ?)"_s,
                   {g.tid, g.name, g.price, g.tid * 10});
    // Makes sure the empty text was not stored as a null; otherwise rows 4 and 8 would be alike
    // and the check of quoting below would prove nothing.
    ASSERT_EQ(store.scalar(u"SELECT typeof(TName) FROM Tovar WHERE TID = 8"_s).toString(), u"text"_s);
    store.closeConnection();

    struct Form {
        QStringList option;
        QChar separator;
        QByteArray start;
        // A pointer to a member picks the expected price for the form, so one loop checks both.
        QString Goods::*price;
    };
    const Form forms[] = {{{}, u',', {}, &Goods::plainPrice},
                          {{u"--excel"_s}, u';', "\xEF\xBB\xBF", &Goods::excelPrice}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.option.join(u' ').toStdString());
        const QString file = exportFile(store, form.option.isEmpty() ? u"plain.csv"_s : u"excel.csv"_s);
        const ToolRun run = tarveloDb(QStringList{u"export"_s, store.dir(), u"Tovar"_s, file} + form.option);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(u"записей: 10"_s)) << run.out.toStdString();
        const QByteArray bytes = contents(file);
        ASSERT_TRUE(bytes.startsWith(form.start));
        // The leading bytes are cut off first, so the reader sees only records; for the plain form
        // there are none to cut.
        const std::optional<Records> records = readCsv(bytes.mid(form.start.size()), form.separator);
        ASSERT_TRUE(records) << bytes.toStdString();
        // The header and ten goods. The line breaks inside three names must not add records.
        ASSERT_EQ(records->size(), 11);
        EXPECT_EQ(texts(records->first()), kGoodsHeader);
        QList<Goods> inKeyOrder(std::begin(goods), std::end(goods));
        std::sort(inKeyOrder.begin(), inKeyOrder.end(), [](const Goods& a, const Goods& b) { return a.tid < b.tid; });
        for (int i = 0; i < inKeyOrder.size(); ++i) {
            const Goods& g = inKeyOrder[i];
            const QList<Field>& r = (*records)[i + 1];
            // Has to stop the test on a mismatch, since r[1] is read below.
            ASSERT_EQ(r.size(), kGoodsHeader.size()) << "TID " << g.tid;
            EXPECT_EQ(
                texts(r),
                (QStringList{
                    QString::number(g.tid), g.name.toString(), {}, QString::number(g.tid * 10), g.*form.price, {}, {}}))
                << "TID " << g.tid;
            // A null and an empty text differ as an empty field and a quoted empty one.
            if (g.name.toString().isEmpty()) {
                // Row 4, a null, must come unquoted and row 8, an empty text, quoted.
                EXPECT_EQ(r[1].quoted, !g.name.isNull()) << "TID " << g.tid;
            }
        }
    }
    // To standard output when no file is named: the same bytes, and only them.
    const ToolRun toStdout = tarveloDb({u"export"_s, store.dir(), u"Tovar"_s});
    EXPECT_EQ(toStdout.status, 0);
    // Relies on plain.csv from the first pass of the loop. Raw bytes are compared, so a summary or
    // progress line on stdout would show up.
    EXPECT_EQ(toStdout.stdoutBytes, contents(exportFile(store, u"plain.csv"_s)));
}

TEST(Export, DatesAreIsoDaysInBothForms) {
    TempStore store(TempStore::Content::Empty);
    store.exec(u"INSERT INTO Nakladnaya (NID, NDate, NCena) VALUES (1, '2024-02-29', 12.75)"_s);
    store.closeConnection();
    for (const QStringList& option : {QStringList{}, QStringList{u"--excel"_s}}) {
        const ToolRun run = tarveloDb(QStringList{u"export"_s, store.dir(), u"Nakladnaya"_s} + option);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // Only the row's ending is compared, empty fields included. In the spreadsheet form 12,75
        // stands in quotes although the separator there is a semicolon; the test above compares
        // texts and would not notice their absence.
        EXPECT_TRUE(run.out.endsWith(option.isEmpty() ? u"\r\n1,2024-02-29,,,,12.75,\r\n"_s
                                                      : u"\r\n1;2024-02-29;;;;\"12,75\";\r\n"_s))
            << run.out.toStdString();
    }
}

// A write the system refuses says the system's reason, here a full disk.
TEST(Export, AFailedWriteSaysTheSystemsReason) {
    TempStore store;  // the demo set
    store.closeConnection();
    QProcess tool;
    // Linux answers every write to /dev/full with "no space left on device", so no disk has to be
    // filled. The tool is started directly here because its stdout must go to that device.
    tool.setStandardOutputFile(u"/dev/full"_s);
    tool.start(QStringLiteral(TARVELO_DB), {u"export"_s, store.dir(), u"Tovar"_s});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString said = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(said.contains(u"выгрузка не записана: нет места на диске"_s)) << said.toStdString();
}

TEST(Export, TakesTheTableNamesTheProgramUsesAndNoOthers) {
    TempStore store;  // the demo set
    const QByteArray goods = tarveloDb({u"export"_s, store.dir(), u"Tovar"_s}).stdoutBytes;
    // Without this, an export that failed with no output would make the comparisons below pass on
    // empty bytes.
    ASSERT_TRUE(goods.startsWith("TID,TName,"));
    struct Case {
        QString table;
        int status;
    };
    // Case and a .DB ending do not matter, but the ledger and the engine's schema table are
    // refused though they exist in the file. The last name ends in a Cyrillic letter.
    const Case cases[] = {
        {u"Tovar.DB"_s, 0},      {u"TOVAR"_s, 0},     {u"tovar.db"_s, 0}, {u"kit_changes"_s, 2},
        {u"sqlite_schema"_s, 2}, {u"Tovar.csv"_s, 2}, {u"Tovarы"_s, 2},
    };
    for (const Case& c : cases) {
        const ToolRun run = tarveloDb({u"export"_s, store.dir(), c.table});
        EXPECT_EQ(run.status, c.status) << c.table.toStdString() << "\n" << run.err.toStdString();
        if (c.status == 0) {
            EXPECT_EQ(run.stdoutBytes, goods) << c.table.toStdString();
        } else {
            EXPECT_TRUE(run.err.contains(u"неизвестная таблица"_s)) << run.err.toStdString();
            EXPECT_TRUE(run.stdoutBytes.isEmpty());
        }
    }
}

// Another program stored a text with a terminal's command in it: a file or a pipe gets the text as
// stored, a terminal its codes, so that nothing the export writes is taken for a command.
TEST(Export, SendsNoControlCharacterToATerminal) {
    TempStore store(TempStore::Content::Empty);
    // ESC, BEL and U+009B, the one-character form of ESC [. The last lies above 127, so a filter
    // that looked only below the space would let it through.
    const QString text = u"Ив\x1b[2J\x07\u009b1m"_s;
    store.exec(u"INSERT INTO postavshik (PID, PName1, PAdress) VALUES (1, ?, 'ул. Лесная,\tд. 1')"_s, {text});
    const ToolRun piped = tarveloDb({u"export"_s, store.dir(), u"postavshik"_s});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.contains(text)) << "not written as stored";

    const QString script = QStandardPaths::findExecutable(u"script"_s);
    // The piped half has been checked by now, so a machine without script(1) still tests that
    // much.
    if (script.isEmpty()) GTEST_SKIP() << "no script(1) to give the tool a terminal";
    // script(1) runs the command on a pseudo-terminal: -e hands on its exit status, which is
    // checked below, and /dev/null takes the transcript.
    QProcess terminal;
    terminal.start(
        script, {u"-qec"_s, u"%1 export %2 postavshik"_s.arg(QStringLiteral(TARVELO_DB), store.dir()), u"/dev/null"_s});
    ASSERT_TRUE(terminal.waitForFinished(60000));
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    EXPECT_EQ(terminal.exitCode(), 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"1,Ив<U+001B>[2J<U+0007><U+009B>1m,"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"ул. Лесная,\tд. 1"_s)) << "a tab is shown as it is";
    // The category covers the codes below the space, DEL and U+0080 to U+009F; only tab, CR and LF
    // may pass.
    for (const QChar c : shown)
        EXPECT_TRUE(c.category() != QChar::Other_Control || c == u'\t' || c == u'\r' || c == u'\n')
            << "sent to the terminal: U+" << QString::number(c.unicode(), 16).toStdString();
}

TEST(Export, ProgressIsOneRedrawnLineOnATerminalAndPlainLinesElsewhere) {
    TempStore store;  // the demo set: 40 goods
    const ToolRun logged = tarveloDb({u"export"_s, store.dir(), u"Tovar"_s, exportFile(store, u"log.csv"_s)});
    ASSERT_EQ(logged.status, 0) << logged.err.toStdString();
    // An exact comparison: with 40 goods only the first and the last state are logged, and nothing
    // else goes to stderr.
    EXPECT_EQ(logged.err, u"Выгрузка записей Tovar: 1 из 40\nВыгрузка записей Tovar: 40 из 40\n"_s);

    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty()) GTEST_SKIP() << "no script(1) to give the tool a terminal";
    // TERM is set for the child process alone. On the pseudo-terminal both of the tool's streams
    // come out of script's stdout, so progress and summary can be checked in their order.
    const auto onTerminal = [&](const QString& term, const QString& file) {
        QProcess terminal;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TERM"_s, term);
        terminal.setProcessEnvironment(env);
        terminal.start(
            script, {u"-qec"_s,
                     u"%1 export %2 Tovar %3"_s.arg(QStringLiteral(TARVELO_DB), store.dir(), exportFile(store, file)),
                     u"/dev/null"_s});
        // EXPECT and not ASSERT, since the lambda returns a value and ASSERT works only in
        // functions returning void.
        EXPECT_TRUE(terminal.waitForFinished(60000));
        EXPECT_EQ(terminal.exitCode(), 0);
        return QString::fromUtf8(terminal.readAllStandardOutput());
    };
    // A terminal that cannot clear a line gets no escapes, only the plain lines.
    const QString dumb = onTerminal(u"dumb"_s, u"dumb.csv"_s);
    EXPECT_FALSE(dumb.contains(u'\033')) << dumb.toStdString();
    // The tool's line feeds arrive as CR LF because the pseudo-terminal adds the CR.
    EXPECT_TRUE(dumb.startsWith(u"Выгрузка записей Tovar: 1 из 40\r\nВыгрузка записей Tovar: 40 из 40\r\n"_s))
        << dumb.toStdString();

    const QString shown = onTerminal(u"xterm"_s, u"terminal.csv"_s);
    // CR goes back to the first column and ESC [K erases to the end of the line, so a shorter
    // state leaves nothing of a longer one.
    EXPECT_TRUE(shown.startsWith(u"\r\033[KВыгрузка записей Tovar: "_s)) << shown.toStdString();
    // The line ends once, after its last state, before the summary.
    EXPECT_TRUE(shown.contains(u"\r\033[KВыгрузка записей Tovar: 40 из 40\r\nТаблица Tovar выгружена"_s))
        << shown.toStdString();
    // Equal counts tie each drawn state to one clearing. How many states are drawn is left open.
    EXPECT_EQ(shown.count(u"Выгрузка записей Tovar"_s), shown.count(u"\r\033[K"_s));
}

}  // namespace
