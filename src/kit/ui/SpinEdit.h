#pragma once

#include <QAbstractSpinBox>

namespace kit::ui {

// A number entry with arrows: a signed 32-bit whole number without limits, stepped by 1 with its
// arrows and the Up and Down keys. Digits, "+", "-" and the decimal separator can be typed; any
// other character and Enter are refused with a beep. Text that does not read as a whole number
// (empty, a lone sign, a decimal separator, beyond 32 bits) is kept as typed and reads as 0.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent);

    int value() const;
    void setValue(int value);

Q_SIGNALS:
    // The text changed: by typing, by the arrows or by the program.
    void textChanged();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool typeable(QChar c) const;
};

}  // namespace kit::ui
