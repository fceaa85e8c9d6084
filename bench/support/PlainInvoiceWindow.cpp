/*
 * Builds a fixed-position window from stock Qt widgets and fills it from an InvoiceScreen. The
 * constructor makes the widgets once and hangs the grid on rows_, a model that only hands out
 * ready texts. After that show() is the one way data gets in: it replaces the model's rows, moves
 * the grid's current row, then copies that row and the panel's texts into edits_ by position. The
 * order in which the constructor creates the edits is therefore part of the contract with show().
 */
#include "PlainInvoiceWindow.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

// The invoice's fields, as the grid's column titles and the edits' captions.
const QStringList kFields = {u"№накладной"_s, u"Дата"_s, u"№покупателя"_s, u"№товара"_s,
                             u"Кол-во"_s,     u"Цена"_s, u"Сумма"_s};

// Sets three text roles because labels, edits and buttons each draw with a different one. The
// Disabled group keeps its own colours.
void paintText(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, color);
    w->setPalette(p);
}

QFont windowFont(bool boldItalic = false) {
    QFont f(u"MS Sans Serif"_s);
    f.setPointSizeF(8);
    f.setBold(boldItalic);
    f.setItalic(boldItalic);
    return f;
}

}  // namespace

// Every role but the display text gets an empty variant, so the view falls back on its defaults
// for font, colour and alignment. A row with fewer texts than there are columns yields empty
// cells.
QVariant TextRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return rows_[index.row()].value(index.column());
}

QVariant TextRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return titles_.value(section);
}

// A reset makes the view drop its current index and selection, so it is kept for a change in the
// number of rows. With an equal number, dataChanged covers the whole grid and the view keeps its
// place. Empty rows replacing empty rows send no signal, as there is no cell to name.
void TextRows::setRows(const QList<QStringList>& rows) {
    if (rows.size() != rows_.size()) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    rows_ = rows;
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

PlainInvoiceWindow::PlainInvoiceWindow(QSize size, const QList<int>& columnWidths) : rows_(kFields) {
    resize(size);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(windowFont());
    // Children without a colour of their own inherit this one from the window's palette.
    paintText(this, Qt::blue);

    const auto captioned = [this](const QString& caption, QRect captionRect, QRect editRect) {
        auto* label = new QLabel(caption, this);
        label->setGeometry(captionRect);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(editRect);
        label->setBuddy(edit);
        edits_.append(edit);
    };
    // Four fields to a row: i = 5 gives x = 8 + 204 * 1 = 212 and y = 38, in the second row.
    for (int i = 0; i < kFields.size(); ++i) {
        const int x = 8 + 204 * (i % 4), y = i < 4 ? 8 : 38;
        captioned(kFields[i], {x, y + 2, 82, 17}, {x + 84, y, 110, 21});
    }
    auto* hint = new QLabel(u"Редактировать поле дата можно с помощью календаря"_s, this);
    hint->setGeometry(620, 40, 324, 17);
    paintText(hint, QColor(0, 255, 0));

    grid_ = new QTableView(this);
    grid_->setModel(&rows_);
    grid_->setGeometry(0, 68, 714, 190);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setWordWrap(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 5);
    for (int c = 0; c < columnWidths.size(); ++c) grid_->setColumnWidth(c, columnWidths[c]);
    paintText(grid_, Qt::blue);
    paintText(grid_->horizontalHeader(), Qt::blue);

    calendar_ = new QCalendarWidget(this);
    calendar_->setGeometry(722, 68, 226, 190);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    const struct {
        QString caption;
        QRect geometry;
    } buttons[] = {{u"Добавить запись"_s, {8, 266, 120, 25}},
                   {u"Удалить"_s, {136, 266, 100, 25}},
                   {u"Склад"_s, {244, 266, 100, 25}},
                   {u"Закрыть"_s, {846, 266, 100, 25}}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setGeometry(b.geometry);
        button->setFont(windowFont(true));
    }

    const struct {
        QString caption;
        int width;
    } panel[] = {{u"Наименование товара"_s, 260},
                 {u"Кол-во на складе"_s, 110},
                 {u"Поставочная цена"_s, 110},
                 {u"Продажная цена"_s, 110},
                 {u"Сумма(по продажной цене)"_s, 110}};
    // These edits are appended after the seven fields, so the panel's row 0 is edits_[7] and row 4
    // is edits_[11].
    for (int row = 0; row < 5; ++row) {
        const int y = 306 + 28 * row;
        captioned(panel[row].caption, {8, y + 2, 156, 17}, {168, y, panel[row].width, 21});
    }
}

// The rows go in first, since a reset would clear a current index set before it.
void PlainInvoiceWindow::show(const InvoiceScreen& screen) {
    rows_.setRows(screen.rows);
    // After a reset the current column is -1, which max turns into 0; otherwise the column stays
    // as it was.
    if (!screen.rows.isEmpty())
        grid_->selectionModel()->setCurrentIndex(
            rows_.index(screen.current, std::max(0, grid_->currentIndex().column())),
            QItemSelectionModel::ClearAndSelect);
    // With no rows this is an empty list, and value(i) then clears the seven edits.
    const QStringList& current = screen.rows.value(screen.current);
    for (int i = 0; i < 7; ++i) edits_[i]->setText(current.value(i));
    // The panel in its order: name, stock quantity, supply price, selling price, sum.
    const QStringList panel = {screen.goods.value(0), screen.stock.value(0), screen.goods.value(1),
                               screen.stock.value(1), screen.stock.value(2)};
    for (int i = 0; i < 5; ++i) edits_[7 + i]->setText(panel[i]);
    calendar_->setSelectedDate(screen.day);
    // Only the first call shows the window and gives the grid the focus; later ones just update
    // it.
    if (isVisible()) return;
    QWidget::show();
    grid_->setFocus();
}

}  // namespace bench
