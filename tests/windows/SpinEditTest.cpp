// The number entry: what can be typed, what the text reads as, how the arrows step, and that Enter
// is refused rather than passed to the window's default button.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <limits>

#include "kit/ui/SpinEdit.h"
#include "support/Windows.h"

using namespace Qt::StringLiterals;

namespace {

// These mark where a typed number stops being readable: 2147483647 reads as kMax, while 2147483648
// is expected to read as 0, so clamping to the limit would fail the test.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// GoogleTest builds a new fixture for each test, so no text carries over between tests. The cases
// of one table do share an entry and must clear it themselves.
class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        entry->setGeometry(10, 10, 120, 22);
        // A failed ASSERT in SetUp keeps the test body from running, so no test types into a
        // window that did not show.
        ASSERT_TRUE(showActive(&window, {200, 60}));
        entry->setFocus();
    }

    QDialog window;
    // The window is the parent and deletes the entry. It has to be declared first, because this
    // initializer uses its address.
    kit::ui::SpinEdit* entry = new kit::ui::SpinEdit(&window);
};

TEST_F(SpinEditTest, StartsAtZero) {
    EXPECT_EQ(entry->text(), u"0"_s);
    EXPECT_EQ(entry->value(), 0);
}

// Text and value are checked apart, since unreadable text is kept: "1,5" stays as typed and reads
// as 0. A refused character is dropped and the rest goes on, so "1.5" becomes "15" and reads as
// 15.
TEST_F(SpinEditTest, KeepsWhatIsTypedAndReadsAWholeNumberOrZero) {
    struct Case {
        const char* name;
        QString typed;
        QString text;
        int value;
    };
    const Case cases[] = {
        {"digits", u"123"_s, u"123"_s, 123},
        {"a negative number", u"-5"_s, u"-5"_s, -5},
        {"a plus sign", u"+7"_s, u"+7"_s, 7},
        {"nothing", u""_s, u""_s, 0},
        {"a lone sign", u"-"_s, u"-"_s, 0},
        {"the decimal separator", u","_s, u","_s, 0},
        {"a fraction", u"1,5"_s, u"1,5"_s, 0},
        {"a sign inside", u"1-2"_s, u"1-2"_s, 0},
        {"the point is no separator here", u"1.5"_s, u"15"_s, 15},
        {"letters and blanks are refused", u"1a 2б"_s, u"12"_s, 12},
        {"the largest", u"2147483647"_s, u"2147483647"_s, kMax},
        {"beyond the largest", u"2147483648"_s, u"2147483648"_s, 0},
        {"the smallest", u"-2147483648"_s, u"-2147483648"_s, kMin},
        {"beyond the smallest", u"-2147483649"_s, u"-2147483649"_s, 0},
    };
    for (const Case& c : cases) {
        // Without this, each case would add to the text of the one before. It also leaves the
        // entry empty, not at "0", which the case "nothing" relies on.
        entry->clear();
        typeText(entry, c.typed);
        EXPECT_EQ(entry->text(), c.text) << c.name;
        EXPECT_EQ(entry->value(), c.value) << c.name;
    }
}

TEST_F(SpinEditTest, UpAndDownStepByOneWithinThirtyTwoBits) {
    struct Case {
        const char* name;
        QString start;
        Qt::Key key;
        QString text;
    };
    // A step starts from the value the text reads as: 99999999999 reads as 0, so Down gives -1. At
    // either limit the text stays and does not wrap round.
    const Case cases[] = {
        {"up from zero", u"0"_s, Qt::Key_Up, u"1"_s},
        {"down below zero", u"0"_s, Qt::Key_Down, u"-1"_s},
        {"up from a text read as zero", u"-"_s, Qt::Key_Up, u"1"_s},
        {"down from beyond the range", u"99999999999"_s, Qt::Key_Down, u"-1"_s},
        {"up at the largest", u"2147483647"_s, Qt::Key_Up, u"2147483647"_s},
        {"down at the smallest", u"-2147483648"_s, Qt::Key_Down, u"-2147483648"_s},
        {"page up does not step", u"5"_s, Qt::Key_PageUp, u"5"_s},
    };
    for (const Case& c : cases) {
        entry->clear();
        // The start is typed because setValue could not produce a lone sign.
        typeText(entry, c.start);
        QTest::keyClick(entry, c.key);
        EXPECT_EQ(entry->text(), c.text) << c.name;
    }
}

TEST_F(SpinEditTest, TheArrowButtonsStepByOne) {
    QStyleOptionSpinBox option;
    option.initFrom(entry);
    option.rect = entry->rect();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    // The style is asked where it draws each arrow, so the clicks depend on no fixed pixel
    // positions.
    const auto arrow = [&](QStyle::SubControl which) {
        return entry->style()->subControlRect(QStyle::CC_SpinBox, &option, which, entry).center();
    };
    // Three steps up cross zero, -2 to -1, 0 and 1, and one step down returns to 0.
    entry->setValue(-2);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(entry, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(entry->value(), 1);
    QTest::mouseClick(entry, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(entry->value(), 0);
}

TEST_F(SpinEditTest, TellsEveryChangeOfItsTextByTypingArrowsOrProgram) {
    QSignalSpy changes(entry, &kit::ui::SpinEdit::textChanged);
    typeText(entry, u"4"_s);
    QTest::keyClick(entry, Qt::Key_Up);
    entry->setValue(7);
    EXPECT_EQ(changes.count(), 3);
    // Setting the same value and typing a refused letter leave the text alone, so the count stays
    // at 3.
    entry->setValue(7);
    typeText(entry, u"x"_s);
    EXPECT_EQ(changes.count(), 3);
}

// Enter is refused by the entry itself: even a default button of the window is not pressed by it.
TEST_F(SpinEditTest, EnterIsRefusedAndReachesNoButton) {
    auto* button = new QPushButton(u"Искать"_s, &window);
    button->setDefault(true);
    // A child added to a window already on screen stays hidden until shown, and QDialog presses
    // only a visible default button. Without this line the test would pass even if Enter reached
    // the dialog.
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    entry->setFocus();
    entry->clear();
    typeText(entry, u"12"_s);
    QTest::keyClick(entry, Qt::Key_Return);
    // Key_Return is the main key and Key_Enter the keypad one; QDialog answers both.
    QTest::keyClick(entry, Qt::Key_Enter);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(entry->text(), u"12"_s);
}

}  // namespace
