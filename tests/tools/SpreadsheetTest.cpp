// `tarvelo-db export` opened by a real spreadsheet, LibreOffice Calc without its windows, with the
// import a double-click does in a Russian locale: fields split at commas, semicolons and tabs.
// Every cell must hold the table's value: no row broken at a decimal comma or a separator inside a
// text, no text run as a formula.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "ToolRun.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

struct Cell {
    QString type;   // office:value-type: float, string, date; empty for an empty cell
    QString value;  // office:value or office:date-value
    QString text;   // the paragraphs, one line each
    bool formula = false;
};
using Sheet = QList<QList<Cell>>;

// The cells of the first sheet of a flat OpenDocument file, repeated cells written out.
Sheet readSheet(const QByteArray& xml) {
    Sheet sheet;
    QXmlStreamReader r(xml);
    Cell cell;
    int repeated = 1;
    QStringList paragraphs;
    bool inParagraph = false, endsInLayout = false;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.qualifiedName();
        if (r.isStartElement()) {
            endsInLayout = false;
            if (name == u"table:table-row") sheet.append(QList<Cell>());
            if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
                const auto a = r.attributes();
                cell = {a.value(u"office:value-type"_s).toString(),
                        a.hasAttribute(u"office:value"_s) ? a.value(u"office:value"_s).toString()
                                                          : a.value(u"office:date-value"_s).toString(),
                        {},
                        a.hasAttribute(u"table:formula"_s)};
                repeated = std::max(1, a.value(u"table:number-columns-repeated"_s).toInt());
                paragraphs.clear();
            }
            if (name == u"text:p") {
                paragraphs.append(QString());
                inParagraph = true;
            }
            if (name == u"text:s" && !paragraphs.isEmpty())
                paragraphs.last() += QString(std::max(1, r.attributes().value(u"text:c"_s).toInt()), u' ');
            if (name == u"text:tab" && !paragraphs.isEmpty()) paragraphs.last() += u'\t';
            if (name == u"text:line-break" && !paragraphs.isEmpty()) paragraphs.last() += u'\n';
        } else if (r.isCharacters() && inParagraph) {
            // The file's white space is layout: a run of it is one space, none at a paragraph's ends.
            static const QRegularExpression space(u"\\s+"_s);
            QString text = r.text().toString().replace(space, u" "_s);
            if (paragraphs.last().isEmpty() && text.startsWith(u' ')) text.remove(0, 1);
            paragraphs.last() += text;
            endsInLayout = text.endsWith(u' ');
        } else if (r.isEndElement() && name == u"text:p") {
            if (endsInLayout) paragraphs.last().chop(1);
            endsInLayout = inParagraph = false;
        } else if (r.isEndElement() && (name == u"table:table-cell" || name == u"table:covered-table-cell")) {
            cell.text = paragraphs.join(u'\n');
            for (int i = 0; i < repeated && i < 64; ++i) sheet.last().append(cell);
        } else if (r.isEndElement() && name == u"table:table") {
            break;
        }
    }
    return sheet;
}

// Calc's CSV filter: separators comma, semicolon and tab; quote "; UTF-8; from line 1; the Russian
// language; quoted fields not forced to text; special numbers detected; formulas evaluated or not.
Sheet openInCalc(const QString& soffice, const QString& csv, bool evaluateFormulas) {
    QTemporaryDir profile, out;
    QProcess calc;
    calc.start(soffice, {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s,
                         u"--infilter=CSV:44/59/9,34,76,1,,1049,false,true,false,false,false,-1,%1"_s.arg(
                             evaluateFormulas ? u"true"_s : u"false"_s),
                         u"--convert-to"_s, u"fods"_s, u"--outdir"_s, out.path(), csv});
    if (!calc.waitForFinished(120000)) return {};
    return readSheet(contents(QDir(out.path()).filePath(QFileInfo(csv).completeBaseName() + u".fods"_s)));
}

struct Goods {
    qlonglong tid;
    QVariant name, unit, price;
};

const Goods kGoods[] = {
    {1, u"Бумага офисная А4, 500 л."_s, u"пач."_s, 389.5},
    {2, u"Клей; тюбик"_s, u"шт."_s, -2.5},
    {3, u"=HYPERLINK(\"http://x.ru\";\"скидка\")"_s, u"шт."_s, 0.1},
    {4, u"+7 495 123-45-67"_s, u"-"_s, 18.9},
    {5, u"-скидка 5%"_s, u"@кг"_s, 123456789012.25},
    {6, u"@дом"_s, u"шт."_s, QVariant()},
    {7, u"\tс табуляцией"_s, u"a\tb"_s, 1e-07},
    {8, u"Шуруп \"Саморез\" 5×40"_s, QVariant(), 1000000.0},
    {9, u"две\nстроки"_s, u""_s, qlonglong(42)},
};

TEST(Spreadsheet, EveryCellOfBothFormsHoldsTheTablesValue) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice Calc (libreoffice-calc-nogui) is not installed";
    TempStore store(TempStore::Content::Empty);
    for (const Goods& g : kGoods)
        store.exec(u"INSERT INTO Tovar (TID, TName, TEdIzm, TCena) VALUES (?, ?, ?, ?)"_s,
                   {g.tid, g.name, g.unit, g.price});
    store.closeConnection();
    const struct {
        const char* name;
        QStringList option;
        bool formulasRun;
    } forms[] = {
        {"the plain form, values as stored, opened without formulas", {}, false},
        {"the spreadsheet form, opened as a double-click opens it", {u"--excel"_s}, true},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const bool excel = !form.option.isEmpty();
        const QString csv = QDir::cleanPath(store.dir() + (excel ? u"/../excel.csv"_s : u"/../plain.csv"_s));
        const ToolRun run = tarveloDb(QStringList{u"export"_s, store.dir(), u"Tovar"_s, csv} + form.option);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const Sheet sheet = openInCalc(soffice, csv, form.formulasRun);
        ASSERT_GE(sheet.size(), 1 + int(std::size(kGoods)));
        QStringList header;
        for (int c = 0; c < 7; ++c) header.append(sheet[0].value(c).text);
        EXPECT_EQ(header,
                  (QStringList{u"TID"_s, u"TName"_s, u"TEdIzm"_s, u"TKol-vo"_s, u"TCena"_s, u"TPID"_s, u"TSum"_s}));
        for (int i = 0; i < int(std::size(kGoods)); ++i) {
            const Goods& g = kGoods[i];
            const QList<Cell>& row = sheet[i + 1];
            SCOPED_TRACE("TID " + std::to_string(g.tid));
            EXPECT_EQ(row.value(0).value, QString::number(g.tid));
            for (const auto& [column, stored] : {std::pair{1, g.name}, std::pair{2, g.unit}}) {
                const Cell cell = row.value(column);
                EXPECT_FALSE(cell.formula) << "a text ran as a formula: " << stored.toString().toStdString();
                QString shown = stored.toString();
                if (excel && !shown.isEmpty() && u"=+-@\t"_s.contains(shown.front())) shown.prepend(u'\'');
                EXPECT_EQ(cell.text, shown);
                EXPECT_EQ(cell.type, stored.toString().isEmpty() ? QString() : u"string"_s);
            }
            const Cell price = row.value(4);
            if (g.price.isNull()) {
                EXPECT_EQ(price.type, QString());
            } else if (price.type == u"float"_s) {
                EXPECT_EQ(price.value.toDouble(), g.price.toDouble()) << price.value.toStdString();
            } else {
                // A decimal point is no number to a Russian spreadsheet: the plain form shows it as stored.
                EXPECT_FALSE(excel) << "the price is not a number: " << price.text.toStdString();
                EXPECT_EQ(price.text, QString::number(g.price.toDouble(), 'f', QLocale::FloatingPointShortest));
            }
            // Nothing spilled into the columns after the last.
            EXPECT_EQ(row.value(7).type, QString()) << row.value(7).text.toStdString();
        }
    }
}

}  // namespace
