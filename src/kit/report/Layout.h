#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

// What a report design is made of: bands holding positioned text items. Lengths are held in
// hundredths of a millimetre, so that band arithmetic is exact; they are given in millimetres.
namespace kit::report {

using Length = int;  // hundredths of a millimetre

constexpr Length mm(double millimetres) { return Length(millimetres * 100 + (millimetres < 0 ? -0.5 : 0.5)); }

struct Font {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;

    bool operator==(const Font&) const = default;
};

enum class Align { Left, Center };

// A fixed label or a field item on a band, its position from the band's top-left corner. An
// auto-sized item takes the width of its text, growing to the right; otherwise it is a box of
// fixed width in which the text is aligned and wraps at word boundaries.
struct Item {
    QString text;       // a label's caption
    QString fieldName;  // a field item's field; empty for a label
    Length left = 0;
    Length top = 0;
    std::optional<Length> width;  // none: auto-size
    Align align = Align::Left;
    std::optional<Font> font;  // none: the band's

    bool isField() const { return !fieldName.isEmpty(); }

    // Set-up in millimetres.
    Item& box(double widthMm, Align alignment) {
        width = mm(widthMm);
        align = alignment;
        return *this;
    }
    Item& withFont(double points, bool bold = false, bool italic = false) {
        font = Font{QStringLiteral("Arial"), points, bold, italic};
        return *this;
    }
};

// A strip across the printable width with a fixed height, optionally framed on all four sides.
struct Band {
    Length height = 0;
    bool framed = false;
    std::optional<Font> font;  // none: the report's
    QList<Item> items;

    Band& setHeight(double heightMm) {
        height = mm(heightMm);
        return *this;
    }
    Band& setFramed(bool on = true) {
        framed = on;
        return *this;
    }
    Band& setBold() {
        font = Font{};
        font->bold = true;
        return *this;
    }
    Item& addLabel(const QString& caption, double leftMm, double topMm) {
        Item item;
        item.text = caption;
        item.left = mm(leftMm);
        item.top = mm(topMm);
        items.append(item);
        return items.last();
    }
    Item& addField(const QString& field, double leftMm, double topMm) {
        Item item;
        item.fieldName = field;
        item.left = mm(leftMm);
        item.top = mm(topMm);
        items.append(item);
        return items.last();
    }
};

// A column of a tabular report: its caption in the column header band and its value in the
// detail band, each at its own left edge, both at one top.
struct Column {
    QString caption;
    double captionX;
    QString field;
    double valueX;
};

inline void addColumns(Band& header, Band& detail, std::initializer_list<Column> columns, double topMm) {
    for (const Column& c : columns) {
        header.addLabel(c.caption, c.captionX, topMm);
        detail.addField(c.field, c.valueX, topMm);
    }
}

// Paper and margins; every band spans the width between the margins.
struct PageSettings {
    Length width = mm(210);
    Length height = mm(297);
    Length margin = mm(10);

    Length printableWidth() const { return width - 2 * margin; }
    Length printableHeight() const { return height - 2 * margin; }
};

// A whole design: the title printed once, the column header under it and at the top of every
// later page, and the detail band once per row.
struct Layout {
    PageSettings page;
    Font font;
    Band title;
    Band columnHeader;
    Band detail;
};

}  // namespace kit::report
