// Numbers at their edges: a value is stored exactly as typed, or refused with the conversion error
// that names the field by its label. A double holds up to 15 significant digits exactly; money
// shows two decimals and stays below 10^13.

#include <gtest/gtest.h>

#include <limits>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/TableCursor.h"
#include "support/TempStore.h"

using namespace Qt::StringLiterals;
using kit::FieldType;

namespace {

// Enters text into a number or money field and checks that the table holds exactly that double or
// keeps its old value. Currency cases use Tovar.TCena and the others postavshik.PRekv, both
// starting at 5. After an accepted post the field's edit text is parsed again, which ties the
// display format to the input format. The plain test at the end sends doubles through setAsFloat
// and expects the same limits.
struct Edge {
    const char* name;
    FieldType type;
    QString typed;
    std::optional<double> stored;  // nullopt: refused
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }

class NumberEdges : public ::testing::TestWithParam<Edge> {};

TEST_P(NumberEdges, AreStoredExactlyOrRefused) {
    const Edge& e = GetParam();
    TempStore store(TempStore::Content::Empty);
    store.exec(u"INSERT INTO postavshik (PID, PRekv) VALUES (1, 5)"_s);
    store.exec(u"INSERT INTO Tovar (TID, TCena) VALUES (1, 5)"_s);
    const bool money = e.type == FieldType::Currency;
    kit::TableCursor cursor(nullptr, money ? u"Tovar.DB"_s : u"postavshik.DB"_s, data::kAlias);
    kit::Field& field = cursor.addField(money ? u"TCena"_s : u"PRekv"_s, e.type);
    field.describe(money ? u"Цена"_s : u"Банк.реквизиты"_s, 14);
    cursor.open();
    cursor.edit();
    const QString column = money ? u"SELECT TCena FROM Tovar"_s : u"SELECT PRekv FROM postavshik"_s;
    if (!e.stored) {
        try {
            field.setAsString(e.typed);
            FAIL() << "accepted as " << field.asFloat();
        } catch (const kit::DatabaseError& error) {
            // The message must quote the text as typed, then give the field's label; startsWith
            // leaves the rest of the wording free.
            EXPECT_TRUE(
                error.text().startsWith(u"«%1» — неправильное число для поля %2"_s.arg(e.typed, field.displayLabel())))
                << error.text().toStdString();
        }
        cursor.post();
        // 5 is the value inserted above, so a number stored in rounded or shortened form would
        // show up here.
        EXPECT_EQ(store.scalar(column).toDouble(), 5.0);
        return;
    }
    field.setAsString(e.typed);
    cursor.post();
    // The comparison is exact on purpose: a difference in the last bit already counts as a
    // failure.
    EXPECT_EQ(store.scalar(column).toDouble(), *e.stored);
    // What is shown reads back as the same number.
    EXPECT_EQ(kit::formats::parse(e.type, field.editText(), {}).toDouble(), *e.stored);
}

// The limit counts significant digits, not size: 1234567890123456 is refused although it is below
// 2^53, while 407028109 followed by twelve zeros has only nine and passes. 1e-400 is refused
// rather than stored as zero. Money has its own bound: 9999999999999,99 uses all 15 digits and
// passes, while 10000000000000 is exactly 10^13 and is refused despite its single significant
// digit.
const Edge kEdges[] = {
    {"FifteenDigits", FieldType::Float, u"123456789012345"_s, 123456789012345.0},
    {"SixteenDigits", FieldType::Float, u"1234567890123456"_s, std::nullopt},
    {"ATwentyDigitBankAccount", FieldType::Float, u"40702810900000014785"_s, std::nullopt},
    {"ATwentySixDigitPhone", FieldType::Float, u"12345678901234567890123456"_s, std::nullopt},
    {"TrailingZerosAreNoDigitsOfItsOwn", FieldType::Float, u"407028109000000000000"_s, 407028109e12},
    {"ASmallFraction", FieldType::Float, u"0,000000000000001"_s, 1e-15},
    {"TheLargestExponent", FieldType::Float, u"1e308"_s, 1e308},
    {"BeyondTheLargest", FieldType::Float, u"1e400"_s, std::nullopt},
    {"BelowTheSmallest", FieldType::Float, u"1e-400"_s, std::nullopt},
    {"MoneyJustBelowItsLimit", FieldType::Currency, u"9999999999999,99"_s, 9999999999999.99},
    {"MoneyAtItsLimit", FieldType::Currency, u"10000000000000"_s, std::nullopt},
    {"MoneyOfAnAstronomicalPrice", FieldType::Currency, u"1e300"_s, std::nullopt},
    {"MoneyWithItsSign", FieldType::Currency, u"1234,50 ₽"_s, 1234.5},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumberEdges, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler's value is held to the same edges as typed text.
TEST(NumberEdges, SetByAHandlerAreHeldToTheSameEdges) {
    TempStore store(TempStore::Content::Empty);
    store.exec(u"INSERT INTO Tovar (TID, TCena) VALUES (1, 5)"_s);
    kit::TableCursor tovar(nullptr, u"Tovar.DB"_s, data::kAlias);
    kit::Field& price = tovar.addField(u"TCena"_s, FieldType::Currency);
    price.describe(u"Текущая цена"_s, 18);
    tovar.open();
    tovar.edit();
    for (double refused : {1e300, 1e13, std::numeric_limits<double>::infinity()}) {
        try {
            price.setAsFloat(refused);
            // ADD_FAILURE does not return as FAIL would, so the remaining values are still tried.
            ADD_FAILURE() << "accepted " << refused;
        } catch (const kit::DatabaseError& e) {
            EXPECT_TRUE(e.text().contains(u"для поля Текущая цена"_s)) << e.text().toStdString();
        }
    }
    // The record is still being edited after three refusals, so a valid price can be set and
    // posted without another edit().
    price.setAsFloat(2.5);
    tovar.post();
    EXPECT_EQ(store.scalar(u"SELECT TCena FROM Tovar"_s).toDouble(), 2.5);
}

}  // namespace
