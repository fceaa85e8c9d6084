// The five report layouts printed through the real print path to PDF and read back with
// pdftotext: the title, the column captions and a row's values stand where the layouts put
// them, in true millimetres; the page model's title, repeated header and empty report.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "PdfWords.h"
#include "ReportRun.h"
#include "kit/report/PageMaker.h"
#include "kit/report/Report.h"
#include "kit/report/SnapshotPages.h"
#include "kit/ui/Controls.h"
#include "reports/Utprintpok.h"
#include "reports/Utprintpost.h"
#include "reports/Utprintpost2.h"
#include "reports/Utprintsklad.h"
#include "reports/Utprinttovar.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kMargin = 10;
constexpr double kTolerance = 0.3;

// A report holder made over the store as it is now.
struct Holder {
    std::unique_ptr<QObject> owner;
    kit::Report* report;
};

template <typename T>
Holder make(kit::Report* T::*component) {
    auto* holder = new T();
    return {std::unique_ptr<QObject>(holder), holder->*component};
}

// Where a text must stand: its left edge (or, for a caption centred in a box, the box) and its
// top, both measured from the band's corner.
struct Placed {
    QString text;  // the whole text; its words are found in order on one line
    double x;
    double top;
    double boxWidth = 0;  // a centred caption: its line's middle is the box's middle
};

struct LayoutCase {
    const char* name;
    std::function<Holder()> holder;
    QStringList fixture;  // statements on an empty store
    double titleHeight, headerHeight;
    Placed title;
    QList<Placed> captions;
    QList<Placed> firstRow;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

const QString kSupplier =
    u"INSERT INTO postavshik VALUES (3, 'Орлов', 'Олег', 'Петрович', 'ул. Лесная, 1', 4951112233, "
    u"40702810, 'orlov@mail.ru')"_s;
const QString kGoods = u"INSERT INTO Tovar VALUES (7, 'Скрепки', 'уп.', 12, 45.5, 3, 546)"_s;

const LayoutCase kLayouts[] = {
    {"suppliers",
     [] { return make(&TFmprintpost2::QuickRep2); },
     {kSupplier},
     10.58,
     9.00,
     {u"Поставщики"_s, 69.85, 2.12},
     {{u"№"_s, 4.23, 2.12},
      {u"Фамилия"_s, 14.82, 2.12},
      {u"Имя"_s, 38.10, 2.12},
      {u"Отчество"_s, 59.27, 2.12},
      {u"Адрес"_s, 93.13, 2.12},
      {u"Банк.рекв."_s, 137.58, 2.12},
      {u"E-Mail"_s, 162.98, 2.12}},
     {{u"3"_s, 4.23, 2.12},
      {u"Орлов"_s, 14.82, 2.12},
      {u"Олег"_s, 38.10, 2.12},
      {u"Петрович"_s, 59.27, 2.12},
      {u"ул. Лесная, 1"_s, 82.55, 2.12},
      {u"40702810"_s, 137.58, 2.12},
      {u"orlov@mail.ru"_s, 162.98, 2.12}}},
    {"supplier-goods",
     [] { return make(&Tfmprintpost::QuickRep1); },
     {kSupplier, kGoods},
     13.23,
     9.53,
     {u"Поставщик - товар"_s, 59.27, 2.12},
     {{u"№"_s, 4.23, 2.91},
      {u"Фамилия"_s, 21.17, 2.12, 17.20},
      {u"Имя"_s, 48.68, 2.12, 10.85},
      {u"Отчество"_s, 71.97, 2.12, 17.20},
      {u"Наимен. товара"_s, 97.37, 2.12, 36.25},
      {u"Кол-во"_s, 171.45, 2.12, 17.20}},
     {{u"3"_s, 4.23, 0.79},
      {u"Орлов"_s, 21.17, 2.12},
      {u"Олег"_s, 48.68, 2.12},
      {u"Петрович"_s, 71.97, 2.12},
      {u"Скрепки"_s, 101.60, 2.12},
      {u"12"_s, 179.92, 2.12}}},
    {"goods",
     [] { return make(&Tfmprinttovar::QuickRep1); },
     {kGoods},
     10.58,
     7.94,
     {u"Товар"_s, 71.97, 2.12},
     {{u"№товара"_s, 4.23, 2.12},
      {u"Наименование"_s, 35.98, 2.12},
      {u"Ед.измерения"_s, 93.13, 2.12},
      {u"Поставочная цена"_s, 131.23, 2.12},
      {u"Кол-во"_s, 169.33, 2.12}},
     {{u"7"_s, 10.58, 2.12},
      {u"Скрепки"_s, 29.63, 2.12},
      {u"уп."_s, 103.72, 2.12},
      {u"45,50 ₽"_s, 143.93, 2.12},
      {u"12"_s, 173.57, 2.12}}},
    {"warehouse",
     [] { return make(&TFmprintsklad::QuickRep1); },
     {kGoods, u"INSERT INTO Sklad VALUES (5, 7, 20, 30, 52.25, 1567.5)"_s},
     10.58,
     8.47,
     {u"Склад"_s, 71.97, 2.12},
     {{u"№склада"_s, 6.35, 2.12},
      {u"№товара"_s, 35.98, 2.12},
      {u"Наименование"_s, 61.38, 2.12},
      {u"Кол-во"_s, 103.72, 2.12},
      {u"Отпускная цена"_s, 127.00, 2.12},
      {u"Сумма"_s, 167.22, 2.12}},
     {{u"5"_s, 10.58, 2.12},
      {u"7"_s, 40.22, 2.12},
      {u"Скрепки"_s, 61.38, 2.12},
      {u"30"_s, 105.83, 2.12},
      {u"52,25 ₽"_s, 133.35, 2.12},
      {u"1567,50 ₽"_s, 167.22, 2.12}}},
    {"buyers",
     [] { return make(&TFmprintpok::QuickRep1); },
     {u"INSERT INTO pokupatel VALUES (4, 'Смирнова', 'Анна', 'Ивановна', 'пр. Мира, 5', 3020100, 'нал', "
      u"4957654321, 'anna@mail.ru')"_s},
     10.58,
     8.73,
     {u"Покупатели"_s, 67.73, 2.12},
     {{u"№покупателя"_s, 2.12, 2.12},
      {u"Фамилия"_s, 31.75, 2.12},
      {u"Имя"_s, 55.03, 2.12},
      {u"Адрес"_s, 82.55, 2.12},
      {u"Банк-е рекв."_s, 137.58, 2.12},
      {u"Телефон"_s, 167.22, 2.12}},
     {{u"4"_s, 8.47, 2.12},
      {u"Смирнова"_s, 31.75, 2.12},
      {u"Анна"_s, 55.03, 2.12},
      {u"пр. Мира, 5"_s, 82.55, 2.12},
      {u"3020100"_s, 137.58, 2.12},
      {u"4957654321"_s, 169.33, 2.12}}},
};

// The words of the text, one after the other on one line of the page, near the given top.
std::optional<std::pair<PdfWord, PdfWord>> findText(const PdfText& pdf, int page, const QString& text, double top) {
    const QStringList words = text.split(u' ');
    const QList<PdfWord> line = pdf.near(page, top, 1.0);
    for (int i = 0; i + words.size() <= line.size(); ++i) {
        bool all = true;
        for (int k = 0; k < words.size() && all; ++k) all = line[i + k].text == words[k];
        if (all) return std::pair{line[i], line[i + words.size() - 1]};
    }
    return std::nullopt;
}

void expectPlaced(const PdfText& pdf, int page, const Placed& p, double bandTop, const char* what) {
    const double top = kMargin + bandTop + p.top;
    const auto found = findText(pdf, page, p.text, top);
    ASSERT_TRUE(found) << what << " \"" << p.text.toStdString() << "\" not near " << top << " mm; page "
                       << pdf.pageText(page).toStdString();
    const auto& [first, last] = *found;
    if (p.boxWidth > 0)
        EXPECT_NEAR((first.left + last.right) / 2, kMargin + p.x + p.boxWidth / 2, kTolerance)
            << what << " " << p.text.toStdString() << " is not centred in its box";
    else
        EXPECT_NEAR(first.left, kMargin + p.x, kTolerance) << what << " " << p.text.toStdString();
    EXPECT_NEAR(first.top, top, kTolerance) << what << " " << p.text.toStdString();
}

class ReportLayouts : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override { kit::ui::useProgramLook(); }
    TempStore store{TempStore::Content::Empty};
    QTemporaryDir dir;
};

TEST_P(ReportLayouts, TitleCaptionsAndValuesStandAtTheirMillimetres) {
    const LayoutCase& c = GetParam();
    for (const QString& statement : c.fixture) store.exec(statement);
    Holder holder = c.holder();
    const QString pdfPath = dir.filePath(u"report.pdf"_s);
    printToPdf(holder.report, pdfPath);
    const PdfText pdf = readPdf(pdfPath);

    ASSERT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.pageWidth, 210, 0.5);
    EXPECT_NEAR(pdf.pageHeight, 297, 0.5);
    expectPlaced(pdf, 0, c.title, 0, "title");
    for (const Placed& caption : c.captions) expectPlaced(pdf, 0, caption, c.titleHeight, "caption");
    for (const Placed& value : c.firstRow) expectPlaced(pdf, 0, value, c.titleHeight + c.headerHeight, "value");
}

INSTANTIATE_TEST_SUITE_P(AllFive, ReportLayouts, ::testing::ValuesIn(kLayouts), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.name);
    return name.remove(u'-').toStdString();
});

// Every word of every page lies in the space of the item it starts in: from the item's left edge
// to the next item's in its band, or to the band's right edge. A value wider than its space is cut
// there, in the PDF's text too, so that no tail runs under its neighbour or shows after it.
enum class Office { Demo, Wide };

void PrintTo(Office office, std::ostream* os) { *os << (office == Office::Demo ? "demo office" : "wide values"); }

// One of each record with every text at its field's size, in broad letters, and long numbers.
void fillWide(TempStore& store) {
    const auto broad = [](int size) {
        QString s;
        for (int i = 0; i < size; ++i) s.append(i % 6 == 5 ? u' ' : u'Ж');
        return s;
    };
    store.exec(u"INSERT INTO postavshik VALUES (99999999, ?, ?, ?, ?, 9999999999, 99999999999, ?)"_s,
               {broad(17), broad(13), broad(12), broad(30), u"wwwwwwwwwwwwwwwww"_s});
    store.exec(u"INSERT INTO Tovar VALUES (99999999, ?, ?, 999999999, 9999999999.99, 99999999, 9999999999.99)"_s,
               {broad(35), broad(4)});
    store.exec(u"INSERT INTO Sklad VALUES (99999999, 99999999, 1, 999999999, 9999999999.99, 9999999999.99)"_s);
    store.exec(u"INSERT INTO pokupatel VALUES (99999999, ?, ?, ?, ?, 99999999999, 'нал', 9999999999, 'w@w.ru')"_s,
               {broad(16), broad(10), broad(20), broad(30)});
}

// The left edges of a band's items on the page, in millimetres, and the band's right edge last.
QList<double> itemEdges(const kit::report::Band& band) {
    QList<double> edges;
    for (const kit::report::Item& item : band.items) edges.append(kMargin + item.left / 100.0);
    std::sort(edges.begin(), edges.end());
    edges.append(210 - kMargin);
    return edges;
}

class ValuesInTheirSpace : public ::testing::TestWithParam<std::tuple<LayoutCase, Office>> {
protected:
    void SetUp() override { kit::ui::useProgramLook(); }
    QTemporaryDir dir;
};

TEST_P(ValuesInTheirSpace, NoWordReachesPastTheNextItem) {
    const auto& [c, office] = GetParam();
    TempStore store(office == Office::Demo ? TempStore::Content::Demo : TempStore::Content::Empty);
    if (office == Office::Wide) fillWide(store);
    Holder holder = c.holder();
    const QString pdfPath = dir.filePath(u"report.pdf"_s);
    printToPdf(holder.report, pdfPath);
    const PdfText pdf = readPdf(pdfPath);
    const kit::report::Layout& layout = holder.report->layout();
    const QList<double> title = itemEdges(layout.title), header = itemEdges(layout.columnHeader),
                        detail = itemEdges(layout.detail);
    ASSERT_GT(pdf.words.size(), 0);
    int reaching = 0;  // words that end near their neighbour: the wide office fills its spaces
    for (const PdfWord& w : pdf.words) {
        // The band a word stands in, from where the bands of its page lie.
        const double middle = (w.top + w.bottom) / 2;
        const double headerTop = kMargin + (w.page == 0 ? c.titleHeight : 0);
        const QList<double>& edges = middle < headerTop ? title : middle < headerTop + c.headerHeight ? header : detail;
        const auto next = std::find_if(edges.begin(), edges.end(), [&](double x) { return x > w.left + kTolerance; });
        ASSERT_NE(next, edges.begin()) << w.text.toStdString() << " left of every item";
        ASSERT_NE(next, edges.end()) << w.text.toStdString() << " right of the band";
        EXPECT_LE(w.right, *next + 0.05) << "page " << w.page + 1 << ": \"" << w.text.toStdString() << "\" from "
                                         << w.left << " mm runs past the next item at " << *next << " mm";
        reaching += w.right > *next - 5;
    }
    if (office == Office::Wide) {
        EXPECT_GT(reaching, 0) << "no value reached its neighbour";
    }
}

INSTANTIATE_TEST_SUITE_P(AllFive, ValuesInTheirSpace,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::Values(Office::Demo, Office::Wide)),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(std::get<0>(info.param).name);
                             return name.remove(u'-').toStdString() +
                                    (std::get<1>(info.param) == Office::Demo ? "Demo" : "Wide");
                         });

class GoodsReport : public ::testing::Test {
protected:
    void SetUp() override { kit::ui::useProgramLook(); }

    void addGoods(int from, int to) {
        for (int id = from; id <= to; ++id)
            store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 1, 10, 1, 10)"_s, {id, u"Изделие-%1"_s.arg(id)});
    }
    PdfText print() {
        Holder holder = make(&Tfmprinttovar::QuickRep1);
        printToPdf(holder.report, dir.filePath(u"goods.pdf"_s));
        return readPdf(dir.filePath(u"goods.pdf"_s));
    }

    TempStore store{TempStore::Content::Empty};
    QTemporaryDir dir;
};

TEST_F(GoodsReport, ALongReportRepeatsTheColumnHeaderOnEveryPageAndTheTitleOnlyOnTheFirst) {
    // 277 mm of printable height: 36 rows under the title and header, 37 on each later page.
    addGoods(1, 80);
    const PdfText pdf = print();
    ASSERT_EQ(pdf.pages, 3);
    const double header = 7.94, detail = 7.14, title = 10.58;
    EXPECT_TRUE(pdf.find(0, u"Товар"_s));
    for (int page = 1; page < 3; ++page) {
        EXPECT_FALSE(pdf.find(page, u"Товар"_s)) << "title on page " << page + 1;
        const auto caption = pdf.find(page, u"Наименование"_s);
        ASSERT_TRUE(caption) << "no column header on page " << page + 1;
        EXPECT_NEAR(caption->top, kMargin + 2.12, kTolerance);
    }
    const struct {
        int page;
        int id;
        double bandTop;
    } rows[] = {
        {0, 1, title + header}, {0, 36, title + header + 35 * detail}, {1, 37, header}, {1, 73, header + 36 * detail},
        {2, 74, header},        {2, 80, header + 6 * detail},
    };
    for (const auto& r : rows) {
        const auto name = pdf.find(r.page, u"Изделие-%1"_s.arg(r.id));
        ASSERT_TRUE(name) << "goods " << r.id << " not on page " << r.page + 1;
        EXPECT_NEAR(name->top, kMargin + r.bandTop + 2.12, kTolerance) << "goods " << r.id;
    }
    // No page numbers anywhere.
    for (int page = 0; page < 3; ++page)
        for (const PdfWord& w : pdf.onPage(page))
            EXPECT_FALSE(w.text.contains(u"Page"_s) || w.text.contains(u"Стр"_s)) << w.text.toStdString();
}

TEST_F(GoodsReport, AnEmptyTablePrintsTheTitleAndOneEmptyFramedRowAndNoCaptions) {
    const PdfText pdf = print();
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_EQ(pdf.pageText(0), u"Товар"_s);

    // The one empty detail band is framed directly under the title, with no header between.
    Holder holder = make(&Tfmprinttovar::QuickRep1);
    kit::report::SnapshotPages pages(holder.report->layout(), *holder.report->dataSet());
    ASSERT_EQ(pages.count(), 1);
    const kit::report::Page page = pages.page(0);
    EXPECT_EQ(page.frames, QList<QRect>{QRect(1000, 1000 + 1058, 19000, 714)});
    for (const kit::report::TextRun& run : page.runs) EXPECT_EQ(run.text, u"Товар"_s);
}

TEST(PageLayout, AnAutoSizedValueIsAsWideAsItsTextAndIsCutAtTheBandsEdge) {
    kit::ui::useProgramLook();
    kit::report::Layout layout;
    layout.detail.setHeight(7);
    layout.detail.addField(u"v"_s, 150, 1);
    const QStringList texts = {u"Бумага офисная А4, 500 л."_s,
                               u"office fi fl ffi"_s,
                               u"389,50 ₽"_s,
                               u"Ёжик\u0301 с ударением"_s,
                               u"שלום עולם"_s,
                               u"orlov@mail.ru"_s,
                               u"a much longer e-mail address than the space left in the band"_s};
    kit::report::PageMaker maker(layout, {[](const QVariantList& row) { return row[0].toString(); }});
    QList<QVariantList> rows;
    for (const QString& t : texts) rows.append({t});
    const kit::report::Pagination pagination(layout, int(rows.size()));
    const kit::report::Page page = maker.make(pagination, 0, rows);
    ASSERT_EQ(page.runs.size(), texts.size());
    const QFontMetricsF metrics(kit::report::deviceFont(kit::report::Font{}));
    const int room = kit::report::mm(190 - 150);
    for (int i = 0; i < texts.size(); ++i) {
        const kit::report::TextRun& run = page.runs[i];
        const double shaped = metrics.horizontalAdvance(texts[i]);
        EXPECT_EQ(run.cut, shaped > room + 1) << texts[i].toStdString();
        // Within 0.05 mm of the text as the painter shapes it, or the band's edge.
        EXPECT_NEAR(run.rect.width(), std::min<double>(shaped, room), 5) << texts[i].toStdString();
        EXPECT_EQ(run.rect.left(), kit::report::mm(160));
        // A cut text keeps the start that fits; the last item needs no gap after it.
        if (run.cut) {
            EXPECT_TRUE(texts[i].startsWith(run.text)) << run.text.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(run.text), room) << run.text.toStdString();
            EXPECT_GT(metrics.horizontalAdvance(texts[i].left(run.text.size() + 1)), room - 5);
        } else {
            EXPECT_EQ(run.text, texts[i]);
        }
    }
}

TEST(PageLayout, AValueWiderThanItsSpaceIsCutInWholeCharactersASpaceBeforeTheNextItem) {
    kit::ui::useProgramLook();
    kit::report::Layout layout;
    layout.detail.setHeight(7);
    // Out of order on purpose: the next item is the nearest to the right, wherever it is listed.
    layout.detail.addField(u"next"_s, 60, 1);
    layout.detail.addField(u"v"_s, 20, 1);
    layout.detail.addField(u"far"_s, 120, 1);
    const QFontMetricsF metrics(kit::report::deviceFont(kit::report::Font{}));
    const double space = metrics.horizontalAdvance(u' ');
    const double room = kit::report::mm(40) - space;
    // A text as wide as the room less a little: what fits, what touches its neighbour.
    const auto widthOf = [&](const QString& t) { return metrics.horizontalAdvance(t); };
    QString touching = u"Бумага"_s;
    while (widthOf(touching + u'л') <= kit::report::mm(40)) touching += u'л';
    const struct {
        const char* what;
        QString text;
        QString shown;  // empty: the start that fits
    } cases[] = {
        {"a value that fits", u"Скрепки 28 мм"_s, u"Скрепки 28 мм"_s},
        {"a name longer than its space", u"Скрепки металлические 28 мм и ещё"_s, {}},
        {"a value that would touch its neighbour", touching, {}},
        {"letters with combining accents", (u"Ё\u0301"_s).repeated(40), {}},
        {"pictographs outside the basic plane", (u"\U0001F4CE"_s).repeated(40), {}},
        {"spaces where it is cut", u"Шило"_s + QString(40, u' ') + u"тяжёлое"_s, u"Шило"_s},
    };
    kit::report::PageMaker maker(layout, {[](const QVariantList& row) { return row[0].toString(); },
                                          [](const QVariantList& row) { return row[1].toString(); },
                                          [](const QVariantList& row) { return row[0].toString(); }});
    for (const auto& c : cases) {
        const QList<QVariantList> rows = {{u"95"_s, c.text}};
        const kit::report::Page page = maker.make(kit::report::Pagination(layout, 1), 0, rows);
        ASSERT_EQ(page.runs.size(), 3) << c.what;
        const kit::report::TextRun& run = page.runs[1];
        EXPECT_EQ(run.rect.left(), kit::report::mm(30)) << c.what;
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(run.text, c.shown) << c.what;
        }
        EXPECT_EQ(run.cut, run.text != c.text) << c.what;
        EXPECT_TRUE(c.text.startsWith(run.text)) << c.what;
        EXPECT_FALSE(run.text.isEmpty()) << c.what;
        EXPECT_LE(widthOf(run.text), room + 1) << c.what;
        EXPECT_LE(run.rect.right(), kit::report::mm(70) - space) << c.what;
        // Whole characters: the cut leaves no mark without its letter nor half a pair.
        EXPECT_FALSE(run.text.back().isHighSurrogate() || c.text.at(run.text.size()).isMark()) << c.what;
        // The next item is untouched.
        EXPECT_EQ(page.runs[0].text, u"95"_s) << c.what;
    }
}

TEST(SupplierGoodsReport, TheNumberSitsHigherThanTheOtherValuesInEveryRow) {
    kit::ui::useProgramLook();
    TempStore store(TempStore::Content::Empty);
    store.exec(kSupplier);
    for (int id = 1; id <= 3; ++id)
        store.exec(u"INSERT INTO Tovar VALUES (?, ?, 'шт.', 5, 1, 3, 5)"_s, {id, u"Товар%1"_s.arg(id)});
    QTemporaryDir dir;
    Holder holder = make(&Tfmprintpost::QuickRep1);
    printToPdf(holder.report, dir.filePath(u"p.pdf"_s));
    const PdfText pdf = readPdf(dir.filePath(u"p.pdf"_s));
    // Three goods of one supplier: three rows, each with the supplier's number and names.
    for (int id = 1; id <= 3; ++id) {
        const auto name = pdf.find(0, u"Товар%1"_s.arg(id));
        ASSERT_TRUE(name);
        const QList<PdfWord> row = pdf.near(0, name->top - 0.7, 1.2);
        const auto number = std::find_if(row.begin(), row.end(), [](const PdfWord& w) { return w.text == u"3"_s; });
        ASSERT_NE(number, row.end()) << pdf.pageText(0).toStdString();
        EXPECT_NEAR(name->top - number->top, 1.33, 0.05);
        EXPECT_EQ(std::count_if(row.begin(), row.end(), [](const PdfWord& w) { return w.text == u"Орлов"_s; }), 1);
    }
}

}  // namespace
