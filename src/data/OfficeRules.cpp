/*
 * Answers checks on entered values with the refusal text itself, or an empty optional when there
 * is no objection. The two lists of required fields are input for firstMissing, which gets the
 * text on show from a function its caller supplies; the negative-value check stands apart and
 * needs just a field name and a value.
 */
#include "data/OfficeRules.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace data::rules {

std::optional<QString> belowZero(const QString& field, const QVariant& value) {
    static const QHash<QString, QString> refusals{
        {u"PTel"_s, u"телефон не может быть отрицательным!"_s},
        {u"PRekv"_s, u"Банк.реквизиты не могут быть отрицательными!"_s},
        {u"TKol-vo"_s, u"Кол-во не может быть отрицательным!"_s},
        {u"TCena"_s, u"Цена не может быть отрицательной!"_s},
        {u"SS"_s, u"Площадь не может быть отрицательной!"_s},
        {u"SKol-vo"_s, u"Кол-во не может быть отрицательным!"_s},
        {u"SCena"_s, u"Цена не может быть отрицательной!"_s},
        {u"Nkol-vo"_s, u"Кол-во не может быть отрицательным!"_s},
        {u"NCena"_s, u"Цена не может быть отрицательной!"_s},
        {u"NSum"_s, u"Сумма не может быть отрицательной!"_s},
    };
    // The name must match exactly, case included: Nkol-vo and SKol-vo are separate entries, and a
    // misspelled name simply goes unchecked.
    const auto it = refusals.constFind(field);
    // Text that is not a number converts to 0 and so passes; -0.01 is refused, 0 is not.
    if (it == refusals.constEnd() || value.isNull() || value.toDouble() >= 0) return std::nullopt;
    return *it;
}

const QList<Required>& beforeNewInvoice() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Required> required{
        {u"NDate"_s, u"Не введена дата"_s},
        {u"NpokID"_s, u"Не введено значение для №покупателя"_s},
        {u"NtID"_s, u"Не введено значение для №товара"_s},
        {u"Nkol-vo"_s, u"Не введено значение для кол-ва"_s},
        {u"NCena"_s, u"Не введена цена"_s},
        {u"NSum"_s, u"Не введена сумма"_s},
    };
    return required;
}

const QList<Required>& savedSupplier() {
    static const QList<Required> required{
        {u"PID"_s, u"Не введен №поставщика!"_s},
        {u"PName1"_s, u"Введите фамилию поставщика!"_s},
        {u"PName2"_s, u"Введите имя поставщика!"_s},
        {u"PName3"_s, u"Введите отчество поставщика!"_s},
        {u"PAdress"_s, u"Введите адрес поставщика!"_s},
        {u"PTel"_s, u"Введите телефон поставщика!"_s},
        {u"PRekv"_s, u"Введите банк.реквизиты поставщика!"_s},
        {u"PEMail"_s, u"Введите E-Mail поставщика!"_s},
    };
    return required;
}

std::optional<QString> firstMissing(const QList<Required>& required,
                                    const std::function<QString(const QString& field)>& shownText) {
    // List order decides the message: with NDate and NCena both empty, the date's is returned and
    // the price is never looked at.
    for (const Required& r : required)
        if (shownText(r.field).isEmpty()) return r.message;
    return std::nullopt;
}

}  // namespace data::rules
