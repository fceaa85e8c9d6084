#include "PdfWords.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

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
            PdfWord w{out.pages - 1, {}, number("xMin"), number("yMin"), number("xMax"), number("yMax")};
            w.text = xml.readElementText();
            out.words.append(w);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}
