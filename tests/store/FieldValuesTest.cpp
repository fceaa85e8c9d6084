// A value set by a handler or a calculation converts exactly as typed text does: what converts is
// stored, what does not is refused with the conversion error and nothing is stored.

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <limits>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;

namespace {

// Sets one value on one field of a record being edited, posts, and reads the column back by SQL to
// see what was stored. Each case names its column, which also decides the table, and expects
// either a stored value or a part of the error text. After a refusal the column must hold what it
// held before. A last test covers adding fields to an open cursor and a calculated field whose
// result overflows.
struct SetValue {
    const char* name;
    QString column;
    QVariant value;
    // A null QVariant expects the column to be NULL; it is not looked at when error is set.
    QVariant stored;  // what the table holds after the post, when accepted
    // Also chooses the branch of the test: any text here means setValue has to throw.
    QString error;    // a part of the refusal's text; empty when accepted
};

void PrintTo(const SetValue& c, std::ostream* os) { *os << c.name; }

class SetValues : public ::testing::TestWithParam<SetValue> {};

// An invoice with every field set, and a buyer for the text fields, each given the value in turn.
TEST_P(SetValues, ConvertLikeTypedText) {
    const SetValue& c = GetParam();
    TempStore store(TempStore::Content::Empty);
    // The invoice columns used here begin with a Latin N, and PokName2 does not; a case for a
    // column of another table needs this choice extended.
    const bool invoice = c.column.startsWith(u'N');
    const QString table = invoice ? u"Nakladnaya"_s : u"pokupatel"_s;
    // Nkol-vo has to be quoted, or SQL would read the hyphen as a minus. PokName2 is not set for
    // the buyer, so it starts as NULL.
    store.exec(invoice ? u"INSERT INTO Nakladnaya (NID, NDate, NCena, \"Nkol-vo\") VALUES (1, '2024-05-01', 7, 3)"_s
                       : u"INSERT INTO pokupatel (PokID, PokName1) VALUES (1, 'Орлов')"_s);
    const QVariant before = store.scalar(u"SELECT \"%1\" FROM %2"_s.arg(c.column, table));

    kit::TableCursor cursor(nullptr, table + u".DB"_s, data::kAlias);
    // The field is added before open, because an open cursor refuses new fields.
    kit::Field& field = cursor.addField(c.column);
    // The label must appear in the error text, and 10 is the greatest length of a text: «Ирина»
    // with 5 characters fits, «Александрина» with 12 is refused.
    field.describe(u"Поле"_s, 10);
    cursor.open();
    cursor.edit();
    if (!c.error.isEmpty()) {
        try {
            field.setValue(c.value);
            // FAIL records the failure and returns from the test, so the handler below is not
            // entered.
            FAIL() << "accepted";
        } catch (const kit::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(c.error)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(u"Поле"_s)) << "names the field by its label: " << e.text().toStdString();
        }
        // Post raises an error outside editing, so its passing here shows that the refused value
        // left the edit open.
        cursor.post();
        EXPECT_EQ(store.scalar(u"SELECT \"%1\" FROM %2"_s.arg(c.column, table)), before);
        return;
    }
    field.setValue(c.value);
    cursor.post();
    const QVariant stored = store.scalar(u"SELECT \"%1\" FROM %2"_s.arg(c.column, table));
    // Whether both are null is compared apart from the values, since null QVariants of different
    // types need not be equal.
    EXPECT_EQ(stored.isNull(), c.stored.isNull());
    if (!c.stored.isNull()) {
        EXPECT_EQ(stored, c.stored);
    }
}

// Dates are stored as text with a year of four digits, so the year 987 becomes 0987-06-05. Tab, CR
// and LF are kept in a text, while other control characters are refused and named by code in the
// message, as <U+001B>. The text with a NUL is built with its length, 5, because otherwise it
// would end at the NUL after two letters.
const SetValue kSetValues[] = {
    {"NumberFromText", u"Nkol-vo"_s, u"12,5"_s, 12.5, {}},
    {"NumberFromTextThatIsNone", u"Nkol-vo"_s, u"abc"_s, {}, u"«abc» — неправильное число"_s},
    {"NumberFromEmptyText", u"Nkol-vo"_s, u""_s, QVariant(), {}},
    {"NumberInfinite", u"Nkol-vo"_s, std::numeric_limits<double>::infinity(), {}, u"неправильное число"_s},
    {"NumberFromADate", u"Nkol-vo"_s, QDate(2024, 1, 5), {}, u"не подходит"_s},
    {"MoneyWithItsSign", u"NCena"_s, u"1234,50 ₽"_s, 1234.5, {}},
    {"MoneyFromTextThatIsNone", u"NCena"_s, u"дорого"_s, {}, u"неправильное число"_s},
    {"DateFromText", u"NDate"_s, u"31.12.2024"_s, u"2024-12-31"_s, {}},
    {"DateFromADate", u"NDate"_s, QDate(2025, 2, 28), u"2025-02-28"_s, {}},
    {"DateOfTheFirstDayStored", u"NDate"_s, QDate(1, 1, 1), u"0001-01-01"_s, {}},
    {"DateOfAYearOfThreeDigits", u"NDate"_s, QDate(987, 6, 5), u"0987-06-05"_s, {}},
    {"DateOfTheLastDayStored", u"NDate"_s, QDate(9999, 12, 31), u"9999-12-31"_s, {}},
    {"DateFromTextThatIsNone", u"NDate"_s, u"32.01.2024"_s, {}, u"неправильная дата"_s},
    {"DateFromANumber", u"NDate"_s, 45000, {}, u"не подходит"_s},
    {"TextWithinItsSize", u"PokName2"_s, u"Ирина"_s, u"Ирина"_s, {}},
    {"TextLongerThanItsSize", u"PokName2"_s, u"Александрина"_s, {}, u"длиннее 10 символов"_s},
    {"TextFromANumber", u"PokName2"_s, 42, u"42"_s, {}},
    {"TextWithATabAndLineBreaks", u"PokName2"_s, u"а\tб\r\nв\nг"_s, u"а\tб\r\nв\nг"_s, {}},
    {"TextWithANul", u"PokName2"_s, QString::fromUtf16(u"Ив\0ан", 5), {}, u"«Ив<U+0000>ан» — неправильный текст"_s},
    {"TextWithAnEscapeSequence", u"PokName2"_s, u"\x1b[2JИван"_s, {}, u"«<U+001B>[2JИван»"_s},
    {"TextWithAControlOfTheSecondSet", u"PokName2"_s, u"Иван\u009b"_s, {}, u"<U+009B>"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetValues, ::testing::ValuesIn(kSetValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldObjects, AreRefusedOnAnOpenCursorAndACalculationThatOverflowsShowsEmpty) {
    TempStore store(TempStore::Content::Empty);
    // Each factor fits a double, but their product, 1e600, is beyond its largest value of about
    // 1.8e308 and becomes infinity.
    store.exec(u"INSERT INTO Tovar (TID, \"TKol-vo\", TCena) VALUES (1, 1e300, 1e300)"_s);
    kit::TableCursor tovar(nullptr, u"Tovar.DB"_s, data::kAlias);
    kit::Field& quantity = tovar.addField(u"TKol-vo"_s);
    kit::Field& price = tovar.addField(u"TCena"_s, kit::FieldType::Currency);
    kit::Field& sum = tovar.addCalcField(u"TSum"_s, kit::FieldType::Currency);
    tovar.setOnCalcFields([&] { sum.setAsFloat(quantity.asFloat() * price.asFloat()); });
    tovar.open();
    // An infinite result leaves the calculated field null and raises no error, unlike an infinity
    // given to setValue, so the record can still be opened and shown.
    EXPECT_TRUE(sum.isNull());
    EXPECT_EQ(sum.displayText(), QString());
    // TName is a column of this table, so it is the open cursor that causes the refusal and not an
    // unknown name.
    EXPECT_THROW(tovar.addField(u"TName"_s), kit::DatabaseError);
    EXPECT_THROW(tovar.addCalcField(u"Extra"_s, kit::FieldType::Float), kit::DatabaseError);
}

}  // namespace
