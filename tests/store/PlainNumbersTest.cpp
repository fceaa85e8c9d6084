// Numbers as plain text: a value shown by a lookup, whatever its field's type, and a number typed
// for a query in the query language's notation.

#include <gtest/gtest.h>

#include <optional>

#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"

using namespace Qt::StringLiterals;

namespace {

// Checks two conversions between numbers and plain text, neither of which needs a store or a
// cursor. The first turns a stored value into text for display, with a decimal comma. The second
// reads a number typed for a query, with a decimal point, and throws a DatabaseError for text
// outside that notation. Each has its own case type, table and parameterised suite.
struct Shown {
    const char* name;
    QVariant value;
    QString text;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << s.name; }

class ValueText : public ::testing::TestWithParam<Shown> {};

TEST_P(ValueText, IsTheTextOrThePlainDecimalForm) {
    EXPECT_EQ(kit::formats::valueText(GetParam().value), GetParam().text);
}

// Only numeric values are formatted; text such as 007 keeps its zeros, and an empty value gives
// empty text. Numbers are written out in full, so 1e20 becomes a 1 with twenty zeros, and with as
// many digits as reading back needs: 0.1 + 0.2 takes 17.
const Shown kShown[] = {
    {"ATextUnchanged", u"Кузнецов <b>&amp;"_s, u"Кузнецов <b>&amp;"_s},
    {"DigitsAsTextUnchanged", u"007"_s, u"007"_s},
    {"AnEmptyText", u""_s, u""_s},
    {"AnEmptyValue", QVariant(), u""_s},
    {"AWholeNumber", 200.0, u"200"_s},
    {"MoneyWithoutSignOrFixedDecimals", 389.5, u"389,5"_s},
    {"NoGrouping", 4957231845.0, u"4957231845"_s},
    {"NoExponentForALargeNumber", 1e20, u"100000000000000000000"_s},
    {"NoExponentForASmallNumber", 1e-7, u"0,0000001"_s},
    {"TheShortestThatReadsBack", 0.1 + 0.2, u"0,30000000000000004"_s},
    {"ANegativeNumber", -12.25, u"-12,25"_s},
    {"AnIntegerStoredWithoutFraction", QVariant(qlonglong(40702810110)), u"40702810110"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, ValueText, ::testing::ValuesIn(kShown),
                         [](const auto& info) { return std::string(info.param.name); });

struct Typed {
    const char* name;
    QString text;
    std::optional<double> number;  // nullopt: refused
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

class QueryNumber : public ::testing::TestWithParam<Typed> {};

TEST_P(QueryNumber, IsReadInTheQueryNotationOrRefused) {
    const Typed& t = GetParam();
    if (t.number) {
        EXPECT_EQ(kit::formats::queryNumber(t.text), *t.number);
        return;
    }
    try {
        const double read = kit::formats::queryNumber(t.text);
        FAIL() << "read as " << read;
    } catch (const kit::DatabaseError& e) {
        // Blank input has its own message, since there is nothing to quote. Otherwise the text is
        // quoted untrimmed, and only the start of the message is compared.
        const QString said = t.text.trimmed().isEmpty() ? u"Не введено число для запроса"_s
                                                        : u"«%1» — неправильное число в запросе"_s.arg(t.text);
        EXPECT_EQ(e.text().left(said.size()), said);
    }
}

const Typed kTyped[] = {
    {"AWholeNumber", u"100"_s, 100.0},
    {"DecimalsAfterAPoint", u"12.5"_s, 12.5},
    {"BlanksAroundIgnored", u"  12.5 \t"_s, 12.5},
    {"APlusSign", u"+3"_s, 3.0},
    {"AMinusSign", u"-0.25"_s, -0.25},
    {"NoDigitsBeforeThePoint", u".5"_s, 0.5},
    {"NoDigitsAfterThePoint", u"5."_s, 5.0},
    {"FifteenDigits", u"1234567890.12345"_s, 1234567890.12345},
    {"ACommaBeforeTheDecimals", u"2,5"_s, std::nullopt},
    {"Empty", u""_s, std::nullopt},
    {"OnlyBlanks", u"   "_s, std::nullopt},
    {"ALonePoint", u"."_s, std::nullopt},
    {"AnExponent", u"1e3"_s, std::nullopt},
    {"ABlankInside", u"1 000"_s, std::nullopt},
    {"TwoSigns", u"--1"_s, std::nullopt},
    {"Letters", u"сто"_s, std::nullopt},
    {"DigitsOfAnotherScript", u"١٢"_s, std::nullopt},
    {"MoreDigitsThanADoubleHolds", u"1234567890123456"_s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryNumber, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
