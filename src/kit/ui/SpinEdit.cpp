#include "kit/ui/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

#include "kit/store/Formats.h"

namespace kit::ui {

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
    setValue(0);
}

int SpinEdit::value() const {
    bool ok = false;
    const int v = lineEdit()->text().toInt(&ok);
    return ok ? v : 0;
}

void SpinEdit::setValue(int value) { lineEdit()->setText(QString::number(value)); }

bool SpinEdit::typeable(QChar c) const {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || formats::locale().decimalPoint() == c;
}

// Any text of typeable characters stands as typed, whether or not it reads as a number.
QValidator::State SpinEdit::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (!typeable(c)) return QValidator::Invalid;
    return QValidator::Acceptable;
}

// The value stays within 32 bits: the arrows stop at its ends rather than wrap to the other sign.
void SpinEdit::stepBy(int steps) {
    const qint64 next = qint64(value()) + steps;
    setValue(int(std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < std::numeric_limits<int>::max()) enabled |= StepUpEnabled;
    if (value() > std::numeric_limits<int>::min()) enabled |= StepDownEnabled;
    return enabled;
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool refused = !text.isEmpty() && text[0].isPrint() && !typeable(text[0]) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (enter || refused) {
        QApplication::beep();
        event->accept();
        return;
    }
    // Only the arrows and the Up and Down keys step, by one.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace kit::ui
