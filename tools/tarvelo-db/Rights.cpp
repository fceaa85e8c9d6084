/*
 * Turns the command lines of `grant` and `revoke` into changes of a role's rights on an office
 * kept on a server. Both take one path: options are sorted out first, targetOf makes an address
 * and a role of the remaining words, and only then is the PostgreSQL side of the store called. A
 * command line that does not fit ends with the command's help and status 2 before any right is
 * touched. The closing line is printed only once the store's call has returned, so an exception on
 * the way leaves no word of success.
 */
#include "Rights.h"

#include "Location.h"
#include "ToolOutput.h"
#include "kit/store/postgres/PgAddress.h"
#include "kit/store/postgres/PgConnection.h"

using namespace Qt::StringLiterals;
using tool::badArguments;

namespace rights {

namespace {

// The office's address and the role, or what is wrong with the command line.
struct Target {
    QString address, role;
};

// Empty words are refused along with a wrong count, so a role given as "" goes no further. The
// alias is resolved before the address is tested: an alias of a server office passes, one of a
// directory gives nullopt.
std::optional<Target> targetOf(const QStringList& positional) {
    if (positional.size() != 2 || positional.contains(QString())) return std::nullopt;
    const QString address = locationOrAlias(positional[0]);
    if (!kit::postgres::isServerAddress(address)) return std::nullopt;
    return Target{address, positional[1]};
}

}  // namespace

QString grantHelp() {
    return u"tarvelo-db grant АДРЕС РОЛЬ [--read-only]\n"
           u"Даёт роли клерка на сервере то, что нужно программе, и ничего больше: записи пяти таблиц\n"
           u"офиса (с --read-only только их чтение), чтение версии базы данных и учёта изменений.\n"
           u"Менять таблицы, правила и учёт изменений роль не может. Запускает владелец офиса;\n"
           u"роль создаёт администратор сервера (createuser РОЛЬ). Права, данные раньше, заменяются."_s;
}

int grant(const QStringList& args) {
    QStringList positional;
    bool readOnly = false;
    for (const QString& a : args) {
        // The option may stand before, between or after the two words, and giving it twice changes
        // nothing.
        if (a == u"--read-only"_s)
            readOnly = true;
        else if (a.startsWith(u'-'))
            return badArguments(u"неизвестный ключ %1"_s.arg(a), grantHelp());
        else
            positional.append(a);
    }
    const auto target = targetOf(positional);
    if (!target) return badArguments(u"нужны адрес базы данных на сервере и роль"_s, grantHelp());
    kit::postgres::grantRights(kit::engine(), target->address, target->role,
                               readOnly ? kit::postgres::Access::ReadOnly : kit::postgres::Access::ReadWrite);
    // One arg call fills all three places, so a "%2" inside a role's name is printed as it is and
    // not filled in again.
    tool::out(u"Роль %1 может %2 пять таблиц офиса на сервере %3"_s.arg(
        target->role, readOnly ? u"читать"_s : u"читать и изменять"_s, shownLocation(target->address)));
    return 0;
}

QString revokeHelp() {
    return u"tarvelo-db revoke АДРЕС РОЛЬ\n"
           u"Забирает у роли клерка права на офис, которые дала команда tarvelo-db grant. Запускает\n"
           u"владелец офиса."_s;
}

int revoke(const QStringList& args) {
    // No option is known here, --read-only included, so past this loop args holds positional words
    // alone and goes to targetOf whole.
    for (const QString& a : args)
        if (a.startsWith(u'-')) return badArguments(u"неизвестный ключ %1"_s.arg(a), revokeHelp());
    const auto target = targetOf(args);
    if (!target) return badArguments(u"нужны адрес базы данных на сервере и роль"_s, revokeHelp());
    kit::postgres::revokeRights(kit::engine(), target->address, target->role);
    tool::out(u"У роли %1 нет больше прав на офис на сервере %2"_s.arg(target->role, shownLocation(target->address)));
    return 0;
}

}  // namespace rights
