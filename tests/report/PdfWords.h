#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// What poppler's pdftotext reads back from a printed PDF: each word with its page and its box,
// in millimetres from the paper's top-left corner.
struct PdfWord {
    int page = 0;  // 0-based
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PdfText {
    int pages = 0;
    double pageWidth = 0, pageHeight = 0;  // millimetres
    QList<PdfWord> words;

    QList<PdfWord> onPage(int page) const;
    // The words of a page that stand in the band of the given height around a top position.
    QList<PdfWord> near(int page, double top, double tolerance) const;
    // The first word on the page with this text; nothing when there is none.
    std::optional<PdfWord> find(int page, const QString& text) const;
    QString pageText(int page) const;
};

PdfText readPdf(const QString& path);

// The pages of a PDF as poppler's pdftoppm draws them, in grey at the given resolution.
QList<QImage> renderPdf(const QString& path, int dpi);
// How far two drawings of a page differ: the mean difference of their pixels, 0 to 255.
double meanDifference(const QImage& a, const QImage& b);
