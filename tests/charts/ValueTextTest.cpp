// The texts of chart numbers: "#,##0.###" for values and "##0.##,%" for percentages, with the
// separators of the Russian locale the tests run in (a no-break space between digit groups, even
// though the program's locale omits group separators elsewhere).

#include <gtest/gtest.h>

#include "kit/chart/ValueText.h"
#include "support/Printing.h"

using namespace Qt::StringLiterals;

namespace {

struct TextCase {
    double value;
    QString text;
};

TEST(ValueText, GroupsDigitsAndKeepsUpToThreeDecimals) {
    const TextCase cases[] = {
        {0, u"0"_s},
        {389.5, u"389,5"_s},
        {1475.5, u"1\u00A0475,5"_s},
        {1234567.125, u"1\u00A0234\u00A0567,125"_s},
        {999.9996, u"1\u00A0000"_s},  // rounding carries into a new group
        {0.0004, u"0"_s},
        {-0.0004, u"0"_s},  // no minus on a value that rounds to zero
        {-1234.5, u"-1\u00A0234,5"_s},
        {100000, u"100\u00A0000"_s},
        {12.3456, u"12,346"_s},
    };
    for (const TextCase& c : cases) EXPECT_EQ(kit::chart::valueText(c.value), c.text) << c.value;
}

TEST(ValueText, PercentagesKeepUpToTwoDecimalsAndTheSignWithoutSpace) {
    const TextCase cases[] = {
        {100, u"100%"_s}, {12.5, u"12,5%"_s},       {3.956, u"3,96%"_s},
        {0.004, u"0%"_s}, {33.333333, u"33,33%"_s}, {99.999, u"100%"_s},
    };
    for (const TextCase& c : cases) EXPECT_EQ(kit::chart::percentText(c.value), c.text) << c.value;
}

TEST(ValueText, PercentageIsTheShareOfTheAbsoluteSumAnd100WhenItIs0) {
    struct Share {
        double value, absoluteSum, percent;
    };
    const Share cases[] = {{1, 4, 25}, {-1, 4, 25}, {0, 4, 0}, {0, 0, 100}, {5, 0, 100}};
    for (const Share& c : cases)
        EXPECT_DOUBLE_EQ(kit::chart::percentOf(c.value, c.absoluteSum), c.percent)
            << c.value << " of " << c.absoluteSum;
}

}  // namespace
