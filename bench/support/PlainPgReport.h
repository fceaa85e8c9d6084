#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <deque>

#include "kit/report/Layout.h"

class QPainter;

namespace bench {

class PgResult;

// The least a program must do for a report's moment on the office server that later pages read as
// well, holding no transaction while the clerk looks: in one round trip, the rows counted (the
// third result) and the first rows read (the fourth) in a read-only transaction, whose commit (the
// fifth, which need not be waited for) takes the rows into a cursor held past it.
QList<QByteArray> takeMoment(const QByteArray& select, int firstRows);
constexpr int kMomentAwaited = 4;
// The moment's next rows.
QByteArray nextRows(int rows);

// Pages as a plain program prints them: the title on the first, the column header at the top of
// each, every row's values as the server wrote them, each text drawn at its item's place, the
// framed bands framed.
class PlainPrinter {
public:
    PlainPrinter(const kit::report::Layout& layout, QPainter& painter, double pixelsPerMm);

    // Page n's title and header; then its rows, one at a time.
    void beginPage(int n);
    void row(const PgResult& rows, int r);

private:
    struct Font {
        kit::report::Font design;
        QFont font;
        double ascent;
    };
    void band(const kit::report::Band& band, const PgResult* rows, int r);
    const Font& fontOf(const kit::report::Font& font);
    int column(const PgResult& rows, const QString& field);

    const kit::report::Layout& layout_;
    QPainter& painter_;
    double pixelsPerMm_;
    kit::report::Length top_ = 0;
    QHash<QString, int> columns_;
    std::deque<Font> fonts_;
};

}  // namespace bench
