// The office's rules as any front end or tool applies them: which values a field refuses below
// zero, and what a completeness check asks for first.

#include <gtest/gtest.h>

#include <QHash>

#include "data/OfficeRules.h"

using namespace Qt::StringLiterals;

namespace {

struct BelowZeroCase {
    const char* name;
    QString field;
    QVariant value;
    std::optional<QString> refusal;
};

void PrintTo(const BelowZeroCase& c, std::ostream* os) { *os << c.name; }

class BelowZero : public ::testing::TestWithParam<BelowZeroCase> {};

TEST_P(BelowZero, RefusesOnlyAValueUnderZeroOfAGuardedField) {
    const BelowZeroCase& c = GetParam();
    EXPECT_EQ(data::rules::belowZero(c.field, c.value), c.refusal);
}

const BelowZeroCase kBelowZero[] = {
    {"TheLeastNegativeValue", u"PRekv"_s, -0.01, u"Банк.реквизиты не могут быть отрицательными!"_s},
    {"ThePhoneInLowerCaseWords", u"PTel"_s, -1, u"телефон не может быть отрицательным!"_s},
    {"AnInvoiceSum", u"NSum"_s, -959, u"Сумма не может быть отрицательной!"_s},
    {"Zero", u"SKol-vo"_s, 0.0, std::nullopt},
    {"NoValue", u"TCena"_s, QVariant(), std::nullopt},
    {"TheWarehouseSumHasNoRule", u"SSum"_s, -3, std::nullopt},
    {"TheBuyersHaveNoRules", u"PokTel"_s, -7, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, BelowZero, ::testing::ValuesIn(kBelowZero),
                         [](const auto& info) { return std::string(info.param.name); });

// The invoice's check reads the fields in its order and stops at the first empty one; blanks are
// text, and the invoice's number is not asked for.
TEST(Completeness, TheFirstEmptyFieldInOrderIsAskedFor) {
    QHash<QString, QString> shown{{u"NDate"_s, u"18.03.2025"_s}, {u"NpokID"_s, u" "_s}, {u"NtID"_s, u"12"_s},
                                  {u"Nkol-vo"_s, u""_s},         {u"NCena"_s, u""_s},   {u"NSum"_s, u"5"_s}};
    const auto text = [&](const QString& field) { return shown.value(field); };
    EXPECT_EQ(data::rules::firstMissing(data::rules::beforeNewInvoice(), text), u"Не введено значение для кол-ва"_s);
    shown[u"Nkol-vo"_s] = u"3"_s;
    shown[u"NCena"_s] = u"9"_s;
    EXPECT_EQ(data::rules::firstMissing(data::rules::beforeNewInvoice(), text), std::nullopt);
    shown[u"NDate"_s].clear();
    EXPECT_EQ(data::rules::firstMissing(data::rules::beforeNewInvoice(), text), u"Не введена дата"_s);
}

}  // namespace
