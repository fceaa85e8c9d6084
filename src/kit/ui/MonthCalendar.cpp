/*
 * Shows one month as a grid of days and lets a date be chosen by mouse or keyboard. The selected
 * date and the page shown are separate state: select moves the date and turns the page when
 * needed, while the arrows, the wheel, the month menu and the year entry move only the page. Page
 * changes meet in showPage, which keeps them within the dates the store holds. Painting and hit
 * testing share the same rectangle functions, so a click lands on what is drawn there. The signal
 * dayChosen goes out on a completed click or on Enter, not on mere selection.
 */
#include "kit/ui/MonthCalendar.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionFocusRect>

#include "kit/store/Formats.h"

namespace kit::ui {

namespace {

constexpr int kArrowWidth = 24;
constexpr int kIconSize = 16;
constexpr int kIndicatorWidth = 10;  // the month's down arrow
constexpr int kTitleGap = 10;        // between the month and the year
// The day names take row 0 of the grid, so the weeks start at row 1.
constexpr int kRows = 1 + MonthPage::kWeeks;

bool weekend(Qt::DayOfWeek day) { return day == Qt::Saturday || day == Qt::Sunday; }

// The calendar offers the dates the store holds, and no day beyond them.
bool offered(QDate date) {
    return date.isValid() && date >= formats::firstStoredDate() && date <= formats::lastStoredDate();
}

// Months in order, across the missing year 0 as well.
int monthIndex(int year, int month) { return year * 12 + month - 1; }
// March 2024 gives 2024 * 12 + 2 = 24290 and April 24291, so months compare as plain numbers.
int monthIndex(QDate date) { return monthIndex(date.year(), date.month()); }

QFont titleFont(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

// The page is built from selected_, which therefore has to be declared before page_ in the class.
MonthCalendar::MonthCalendar(QWidget* parent)
    : QWidget(parent),
      selected_(QDate::currentDate()),
      page_(selected_.year(), selected_.month(), locale().firstDayOfWeek()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted by paintEvent
    layOutForFont();
    takeArrows();
}

void MonthCalendar::setSelectedDate(QDate date) {
    // Setting the date already selected does nothing at all: if another month is on show, it stays
    // there.
    if (date != selected_) select(date);
}

// Turns the page only; the selected date stays, even when it is no longer in view.
void MonthCalendar::setCurrentPage(int year, int month) { showPage(MonthPage(year, month, locale().firstDayOfWeek())); }

void MonthCalendar::select(QDate date) {
    if (!offered(date)) return;  // a key past the last day there is
    const QDate before = selected_;
    selected_ = date;
    // A day of a neighbouring month can be clicked on this page too, and then its month is turned
    // to. The new page repaints the whole widget, so the two cells below need no update of their
    // own.
    if (!page_.inMonth(date)) return showPage(MonthPage(date.year(), date.month(), locale().firstDayOfWeek()));
    // The old date may be off the page after leafing; its rectangle is then empty and the update
    // does nothing.
    update(dayRect(before));
    update(dayRect(date));
}

// A month beyond the dates offered shows the first or the last month there is instead.
void MonthCalendar::showPage(const MonthPage& page) {
    const int month = monthIndex(page.year(), page.month());
    const QDate first = formats::firstStoredDate(), last = formats::lastStoredDate();
    // The call to itself goes one level deep, as the first and last months pass both tests.
    if (month < monthIndex(first)) return showPage(MonthPage(first.year(), first.month(), locale().firstDayOfWeek()));
    if (month > monthIndex(last)) return showPage(MonthPage(last.year(), last.month(), locale().firstDayOfWeek()));
    if (page == page_) return;
    page_ = page;
    update();
}

// --- geometry -------------------------------------------------------------------------------

void MonthCalendar::takeArrows() {
    const bool ltr = layoutDirection() == Qt::LeftToRight;
    previousArrow_ = style()->standardIcon(ltr ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight, nullptr, this);
    nextArrow_ = style()->standardIcon(ltr ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft, nullptr, this);
}

void MonthCalendar::layOutForFont() {
    titleHeight_ = QFontMetrics(titleFont(font())).height() + 8;
    // The cached day numbers were laid out in the old font, so they are dropped and made again as
    // they are painted.
    dayNumbers_ = {};
}

QRect MonthCalendar::cellRect(int row, int column) const {
    const int top = titleHeight(), rows = height() - top;
    // Each edge is computed from the full width, not by adding up a rounded cell width, so the
    // cells leave no gaps and the last ends at the widget's edge. With 7 columns in 200 pixels,
    // column 0 covers 0 to 27, column 1 covers 28 to 56 and column 6 covers 171 to 199.
    const auto x = [this](int c) { return c * width() / MonthPage::kDays; };
    const auto y = [&](int r) { return top + r * rows / kRows; };
    return QRect(QPoint(x(column), y(row)), QPoint(x(column + 1) - 1, y(row + 1) - 1));
}

QRect MonthCalendar::dayRect(QDate date) const {
    const std::optional<int> cell = page_.cellOf(date);
    // A date that is not on the page has no cell and gives an empty rectangle.
    if (!cell) return {};
    return cellRect(1 + *cell / MonthPage::kDays, *cell % MonthPage::kDays);
}

QRect MonthCalendar::monthRect() const {
    const QFontMetrics fm(titleFont(font()));
    const int month = fm.horizontalAdvance(locale().standaloneMonthName(page_.month())) + kIndicatorWidth;
    const int year = fm.horizontalAdvance(QString::number(page_.year()));
    // Month, gap and year are centred as one block. In a width of 300, with 60 for the month and
    // its arrow and 30 for the year, the month starts at (300 - 60 - 10 - 30) / 2 = 100 and the
    // year at 170.
    return QRect((width() - month - kTitleGap - year) / 2, 0, month, titleHeight());
}

QRect MonthCalendar::yearRect() const {
    const QRect month = monthRect();
    const int year = QFontMetrics(titleFont(font())).horizontalAdvance(QString::number(page_.year()));
    // right() is the last pixel inside the month, hence the 1 added before the gap.
    return QRect(month.right() + 1 + kTitleGap, 0, year, titleHeight());
}

MonthCalendar::Part MonthCalendar::partAt(QPoint point) const {
    if (point.y() >= titleHeight()) return Part::Days;
    // The arrows are tested first, so in a narrow widget they win over a month or year that
    // reaches under them.
    if (point.x() < kArrowWidth) return Part::Previous;
    if (point.x() >= width() - kArrowWidth) return Part::Next;
    if (monthRect().contains(point)) return Part::Month;
    if (yearRect().contains(point)) return Part::Year;
    // cellAt finds no cell at such a point and returns -1, and the press is then ignored.
    return Part::Days;  // the title's empty space: nothing there
}

int MonthCalendar::cellAt(QPoint point) const {
    // Asks cellRect for each cell rather than dividing the coordinates, so rounding cannot make
    // the hit differ from the drawing.
    for (int cell = 0; cell < MonthPage::kWeeks * MonthPage::kDays; ++cell)
        if (cellRect(1 + cell / MonthPage::kDays, cell % MonthPage::kDays).contains(point)) return cell;
    return -1;
}

QSize MonthCalendar::sizeHint() const {
    const QFontMetrics fm(font());
    return {MonthPage::kDays * (fm.horizontalAdvance(QStringLiteral("00")) + 14),
            titleHeight() + kRows * (fm.height() + 8)};
}

// --- painting -------------------------------------------------------------------------------

void MonthCalendar::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the parts touched by the region are painted, so moving the selection within a month
    // costs two cells.
    const QRegion& dirty = event->region();
    if (dirty.intersects(QRect(0, 0, width(), titleHeight()))) paintTitle(p);
    if (dirty.intersects(cellRect(0, 0).united(cellRect(0, MonthPage::kDays - 1)))) paintDayNames(p);
    for (int cell = 0; cell < MonthPage::kWeeks * MonthPage::kDays; ++cell)
        if (dirty.intersects(cellRect(1 + cell / MonthPage::kDays, cell % MonthPage::kDays))) paintDay(p, cell);
}

void MonthCalendar::paintTitle(QPainter& p) const {
    const int h = titleHeight();
    p.fillRect(0, 0, width(), h, palette().highlight());
    const auto drawArrow = [&](const QIcon& icon, int left, bool enabled) {
        icon.paint(&p, QRect((kArrowWidth - kIconSize) / 2 + left, (h - kIconSize) / 2, kIconSize, kIconSize),
                   Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    };
    // An arrow is greyed at the first or last month; a press on it still arrives, but showPage
    // leads back to the same page.
    const int shown = monthIndex(page_.year(), page_.month());
    drawArrow(previousArrow_, 0, shown > monthIndex(formats::firstStoredDate()));
    drawArrow(nextArrow_, width() - kArrowWidth, shown < monthIndex(formats::lastStoredDate()));

    p.setFont(titleFont(font()));
    p.setPen(palette().highlightedText().color());
    const QRect month = monthRect();
    // The text stops short of the strip at the right that holds the down arrow.
    p.drawText(month.adjusted(0, 0, -kIndicatorWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
               locale().standaloneMonthName(page_.month()));
    // The tip lies in the middle of that strip: with the month's last pixel at 159, the strip is
    // 150 to 159 and the tip at 155.
    const QPointF tip(month.right() - kIndicatorWidth / 2.0 + 1, h / 2.0 + 3);
    const QPointF indicator[] = {tip + QPointF(-3, -4), tip + QPointF(3, -4), tip};
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().highlightedText());
    p.setPen(Qt::NoPen);
    p.drawPolygon(indicator, 3);
    // The same painter goes on to draw the rest, so the smoothing is switched off again.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette().highlightedText().color());
    p.drawText(yearRect(), Qt::AlignCenter, QString::number(page_.year()));
}

void MonthCalendar::paintDayNames(QPainter& p) const {
    p.setFont(font());
    for (int column = 0; column < MonthPage::kDays; ++column) {
        const QRect r = cellRect(0, column);
        const Qt::DayOfWeek day = page_.dayOfColumn(column);
        p.fillRect(r, palette().base());
        p.setPen(weekend(day) ? QColor(Qt::red) : palette().text().color());
        p.drawText(r, Qt::AlignCenter, locale().dayName(day, QLocale::ShortFormat));
    }
}

void MonthCalendar::paintDay(QPainter& p, int cell) const {
    const int week = cell / MonthPage::kDays, column = cell % MonthPage::kDays;
    const QRect r = cellRect(1 + week, column);
    const QDate date = page_.dateAt(week, column);
    const bool selected = date == selected_;
    // Filled before the test below, because the widget promises to paint every pixel: a blank day
    // must still cover what was there.
    p.fillRect(r, selected ? palette().highlight() : palette().base());
    if (!offered(date)) return;  // a day the store cannot hold stays blank
    // The first case that holds sets the colour: a selected Sunday is not red, and a Sunday of a
    // neighbouring month is grey.
    QColor ink = palette().text().color();
    if (selected)
        ink = palette().highlightedText().color();
    else if (!page_.inMonth(date))
        ink = palette().color(QPalette::Disabled, QPalette::Text);
    else if (weekend(page_.dayOfColumn(column)))
        ink = Qt::red;
    // One laid-out text for each day of the month, made when first needed. Day 30 may stand on the
    // page twice and share it, since the colour comes from the pen and not from the cached text.
    QStaticText& number = dayNumbers_[date.day() - 1];
    if (number.text().isEmpty()) {
        number.setText(QString::number(date.day()));
        number.setTextFormat(Qt::PlainText);
        number.prepare(QTransform(), font());
    }
    p.setFont(font());
    p.setPen(ink);
    const QSizeF size = number.size();
    p.drawStaticText(QPointF(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2),
                     number);
    if (selected && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r;
        focus.backgroundColor = palette().highlight().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// --- the clerk ------------------------------------------------------------------------------

void MonthCalendar::mousePressEvent(QMouseEvent* event) {
    // Any press, of another button too, forgets the one before, so a release is matched only with
    // its own press.
    pressed_ = {};
    pressedCell_ = -1;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    switch (partAt(at)) {
        case Part::Previous:
            return showPage(page_.movedBy(-1));
        case Part::Next:
            return showPage(page_.movedBy(1));
        case Part::Month:
            return chooseMonth();
        case Part::Year:
            return editYear();
        case Part::Days:
            pressedCell_ = cellAt(at);
            if (pressedCell_ < 0) return;
            // The date is kept along with the cell, because select may turn the page and the same
            // cell would then hold another day.
            pressed_ = page_.dateAt(pressedCell_ / MonthPage::kDays, pressedCell_ % MonthPage::kDays);
            if (!offered(pressed_)) {
                pressed_ = {};
                pressedCell_ = -1;
                return;
            }
            select(pressed_);
            return;
    }
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts when the button is released over the cell it was pressed on, and what is
    // sent is the date noted at the press. Both are copied and cleared before the signal, so
    // receivers find no press pending, and the second release of a double-click finds no cell and
    // sends nothing.
    const QDate pressed = pressed_;
    const int cell = pressedCell_;
    pressed_ = {};
    pressedCell_ = -1;
    if (event->button() == Qt::LeftButton && cell >= 0 && cellAt(event->position().toPoint()) == cell)
        Q_EMIT dayChosen(pressed);
}

// A double-click is its first click: its second press chooses nothing again.
void MonthCalendar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void MonthCalendar::keyPressEvent(QKeyEvent* event) {
    const int forth = layoutDirection() == Qt::LeftToRight ? 1 : -1;
    switch (event->key()) {
        case Qt::Key_Left:
            return select(selected_.addDays(-forth));
        case Qt::Key_Right:
            return select(selected_.addDays(forth));
        case Qt::Key_Up:
            return select(selected_.addDays(-MonthPage::kDays));
        case Qt::Key_Down:
            return select(selected_.addDays(MonthPage::kDays));
        case Qt::Key_PageUp:
            // A day the other month lacks becomes its last one: a month back from 31 March is 28
            // or 29 February.
            return select(selected_.addMonths(-1));
        case Qt::Key_PageDown:
            return select(selected_.addMonths(1));
        case Qt::Key_Home:
            // From the 15th this adds 1 - 15 = -14 days, which gives the 1st.
            return select(selected_.addDays(1 - selected_.day()));
        case Qt::Key_End:
            return select(selected_.addDays(selected_.daysInMonth() - selected_.day()));
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            Q_EMIT dayChosen(selected_);
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void MonthCalendar::wheelEvent(QWheelEvent* event) {
    const int months = wheel_.take(event->angleDelta().y());
    // The sign is turned round, so a positive count goes to earlier months.
    if (months != 0) showPage(page_.movedBy(-months));
    // Accepted even when no page is turned, so that a parent does not scroll instead.
    event->accept();
}

void MonthCalendar::focusInEvent(QFocusEvent* event) {
    // The focus frame is drawn only while the widget has focus, so the selected cell is repainted
    // on gain and on loss.
    update(dayRect(selected_));
    QWidget::focusInEvent(event);
}

void MonthCalendar::focusOutEvent(QFocusEvent* event) {
    update(dayRect(selected_));
    QWidget::focusOutEvent(event);
}

void MonthCalendar::changeEvent(QEvent* event) {
    // The same month is rebuilt, since another locale may start its week on another day and shift
    // the columns.
    if (event->type() == QEvent::LocaleChange)
        showPage(MonthPage(page_.year(), page_.month(), locale().firstDayOfWeek()));
    if (event->type() == QEvent::FontChange) layOutForFont();
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange) takeArrows();
    QWidget::changeEvent(event);
}

void MonthCalendar::chooseMonth() {
    QMenu menu(this);
    for (int month = 1; month <= 12; ++month) {
        // The number travels with the entry, so the choice need not be read back from a translated
        // name.
        menu.addAction(locale().standaloneMonthName(month))->setData(month);
    }
    // The menu returns null when it is dismissed, and the page stays.
    if (const QAction* chosen = menu.exec(mapToGlobal(monthRect().bottomLeft())))
        setCurrentPage(page_.year(), chosen->data().toInt());
}

// The year is typed over its place in the title; the page follows as it is typed, Enter or leaving
// keeps it and Esc goes back to the year before.
void MonthCalendar::editYear() {
    if (!yearEdit_) {
        yearEdit_ = new QSpinBox(this);
        // The range is set before the signal is connected: it may move the box's value, and that
        // would turn the page.
        yearEdit_->setRange(formats::firstStoredDate().year(), formats::lastStoredDate().year());
        yearEdit_->setFrame(false);
        connect(yearEdit_, &QSpinBox::valueChanged, this, [this](int year) { setCurrentPage(year, page_.month()); });
        connect(yearEdit_, &QSpinBox::editingFinished, this, [this] { endYearEdit(true); });
        yearEdit_->installEventFilter(this);
    }
    // Noted before typing starts, since the page follows each change and would no longer tell the
    // old year.
    yearBeforeEdit_ = page_.year();
    yearEdit_->setFont(titleFont(font()));
    // This may fire the signal as well, but with the year already shown, so the page stays.
    yearEdit_->setValue(page_.year());
    const QRect place = yearRect();
    yearEdit_->setGeometry(place.left() - 4, 2, place.width() + 28, titleHeight() - 4);
    yearEdit_->show();
    yearEdit_->setFocus(Qt::MouseFocusReason);
    yearEdit_->selectAll();
}

// The entry's Return, Enter and Esc end the entry and go no further: on the days they would choose one.
bool MonthCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != yearEdit_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endYearEdit(true);
            return true;
        case Qt::Key_Escape:
            endYearEdit(false);
            return true;
        default:
            // Other keys, digits among them, go on to the entry itself.
            return false;
    }
}

void MonthCalendar::endYearEdit(bool keep) {
    // Hiding the entry takes its focus away, which can report the editing as finished and call
    // this function again. That call finds the entry hidden and stops, so it cannot keep a year
    // that Esc has just given up.
    if (!yearEdit_ || yearEdit_->isHidden()) return;
    const int year = keep ? yearEdit_->value() : yearBeforeEdit_;
    yearEdit_->hide();
    setFocus(Qt::OtherFocusReason);
    setCurrentPage(year, page_.month());
}

}  // namespace kit::ui
