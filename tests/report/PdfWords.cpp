/*
 * Runs poppler's command-line tools on a printed PDF and turns their output into values that tests
 * can compare: words with boxes in millimetres, and grey page images. readPdf fills a PdfText in
 * one pass; its lookups then filter the word list through onPage, so they keep the order in which
 * pdftotext wrote the words. A tool that fails is reported as a gtest failure, and the function
 * still returns what it could read.
 */
#include "PdfWords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// A PDF point is 1/72 inch, so an A4 width of 595 points becomes 209.9 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

}  // namespace

QList<PdfWord> PdfText::onPage(int page) const {
    QList<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.page == page) out.append(w);
    return out;
}

QList<PdfWord> PdfText::near(int page, double top, double tolerance) const {
    QList<PdfWord> out;
    // Just the top edge is compared, with both ends included: top 50 and tolerance 2 take words
    // from 48 to 52.
    for (const PdfWord& w : onPage(page))
        if (std::abs(w.top - top) <= tolerance) out.append(w);
    return out;
}

std::optional<PdfWord> PdfText::find(int page, const QString& text) const {
    for (const PdfWord& w : onPage(page))
        if (w.text == text) return w;
    return std::nullopt;
}

QString PdfText::pageText(int page) const {
    QStringList texts;
    for (const PdfWord& w : onPage(page)) texts.append(w.text);
    return texts.join(u' ');
}

PdfText readPdf(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-bbox-layout"_s, path, u"-"_s});
    EXPECT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext did not finish";
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    PdfText out;
    QXmlStreamReader xml(pdftotext.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto number = [&](const char* name) {
            return xml.attributes().value(QString::fromLatin1(name)).toDouble() * kMmPerPoint;
        };
        if (xml.name() == u"page"_s) {
            ++out.pages;
            out.pageWidth = number("width");
            out.pageHeight = number("height");
        } else if (xml.name() == u"word"_s) {
            // The box is read before the text, because readElementText moves the reader on to the
            // closing tag, which has no attributes. The page was counted at its opening tag, so
            // words of the first page get 0.
            PdfWord w{out.pages - 1, {}, number("xMin"), number("yMin"), number("xMax"), number("yMax")};
            w.text = xml.readElementText();
            out.words.append(w);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

QList<QImage> renderPdf(const QString& path, int dpi) {
    QTemporaryDir out;
    QProcess pdftoppm;
    pdftoppm.start(u"pdftoppm"_s,
                   {u"-r"_s, QString::number(dpi), u"-gray"_s, u"-png"_s, path, out.filePath(u"page"_s)});
    EXPECT_TRUE(pdftoppm.waitForFinished(60000)) << "pdftoppm did not finish";
    EXPECT_EQ(pdftoppm.exitCode(), 0) << path.toStdString();
    QList<QImage> pages;
    // page-1.png, page-2.png, ... with as many digits as the last page number needs
    QStringList files = QDir(out.path()).entryList({u"page-*.png"_s}, QDir::Files);
    // Shorter names go first, which puts page-9 before page-10; plain text order would turn them
    // round.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    for (const QString& f : files) pages.append(QImage(out.filePath(f)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// Reads one byte per pixel, so both images must be 8-bit grey, as renderPdf returns them.
// Different sizes count as the greatest difference, 255. Rows 10, 20 and 13, 20 give 3 / 2 = 1.5.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    // An int would overflow: an A4 page at 300 dpi has about 8.7 million pixels, which at 255 each
    // add up to more than 2.2 thousand million.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) sum += std::abs(int(p[x]) - int(q[x]));
    }
    return double(sum) / (qint64(a.width()) * a.height());
}
