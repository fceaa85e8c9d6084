/*
 * Turns what the server reports about a failed command into a DatabaseError with a kind the rest
 * of the program can act on and a message in the clerk's language. Both entry points branch on the
 * SQLSTATE, not on the wording of the server's message. The first picks the kind and, where it has
 * no message of its own, asks the second, which goes from exact codes to the code's class. Table
 * and column names are looked up in the design, so that messages spell them as the design does.
 * Nothing is kept between calls except constant lookup tables.
 */
#include "kit/store/postgres/PgErrors.h"

#include <libpq-fe.h>

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

QString field(const pg_result* result, int code) {
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    // A missing result and a field the server did not send both come back as an empty string, so
    // callers compare codes and names without null checks.
    return value ? QString::fromUtf8(value) : QString();
}

// The store's checks are named after their table, column and kind: "tovar_tname_len".
QString checkMessage(const QList<schema::Table>& design, const QString& table, const QString& constraint) {
    const schema::Table* t = schema::find(design, table);
    if (t)
        for (const schema::Column& c : t->columns) {
            // The constraint name is compared as it comes, so it must be in lower case. For table
            // Tovar and column TName the prefix is "tovar_tname_", which leaves "len" of
            // "tovar_tname_len".
            const QString prefix = (t->name + u'_' + c.name + u'_').toLower();
            // A match does not end the search: with columns a and a_b, "t_a_b_len" also starts
            // with "t_a_", but the rest, "b_len", is no known kind, so the loop goes on to a_b.
            if (!constraint.startsWith(prefix)) continue;
            const QString kind = constraint.mid(prefix.size());
            if (kind == u"len"_s) return u"значение поля %1 длиннее %2 символов"_s.arg(c.name).arg(c.size);
            if (kind == u"num"_s) return u"поле %1 должно быть конечным числом"_s.arg(c.name);
        }
    // Reached when the table is not in the design or the name has no known ending; the
    // constraint's name is then all there is to show.
    return u"изменение отклонено правилом базы данных (%1)"_s.arg(constraint);
}

// The server's own words, for a detail after ours.
QString serverWords(const pg_conn* connection, const pg_result* result) {
    const QString text = field(result, PG_DIAG_MESSAGE_PRIMARY);
    // An error raised by the library itself may carry no primary message; the connection's text
    // stands in, trimmed because it ends with a line break.
    return text.isEmpty() ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : text;
}

// What a class of the server's codes means, for a code the program has no words of its own for.
QString classText(const QString& state) {
    static const QHash<QString, QString> classes{
        {u"0A"_s, u"сервер не поддерживает это действие"_s},
        {u"21"_s, u"подзапрос вернул больше одной строки"_s},
        {u"22"_s, u"недопустимое значение"_s},
        {u"23"_s, u"изменение нарушает правило базы данных"_s},
        {u"25"_s, u"действие недопустимо в этой транзакции"_s},
        {u"28"_s, u"сервер не принял вход"_s},
        {u"3D"_s, u"на сервере нет такой базы данных"_s},
        {u"3F"_s, u"в базе данных нет такой схемы"_s},
        {u"40"_s, u"сервер прервал транзакцию, повторите действие"_s},
        {u"42"_s, u"ошибка в тексте запроса"_s},
        {u"53"_s, u"серверу не хватило ресурсов"_s},
        {u"54"_s, u"запрос превышает пределы сервера"_s},
        {u"55"_s, u"объект базы данных занят или не готов"_s},
        {u"57"_s, u"сервер прервал выполнение"_s},
        {u"58"_s, u"системная ошибка на сервере"_s},
        {u"F0"_s, u"ошибка в настройке сервера"_s},
        {u"XX"_s, u"внутренняя ошибка сервера"_s},
    };
    // The first two characters of an SQLSTATE are its class: 23514 is looked up as "23". An empty
    // state or an unlisted class gets the general words.
    return classes.value(state.left(2), u"ошибка сервера базы данных"_s);
}

}  // namespace

QString errorText(const pg_conn* connection, const pg_result* result) {
    const QString state = field(result, PG_DIAG_SQLSTATE);
    const QString text = serverWords(connection, result);
    static const QRegularExpression quotedName(u"\"([^\"]*)\""_s);
    // For a text such as: relation "tovar" does not exist, this gives tovar; with nothing in
    // double quotes the name is empty.
    const QString name = quotedName.match(text).captured(1);
    if (state == u"42P01"_s) return textFault(TextFault::NoTable, name);
    if (state == u"42703"_s) return textFault(TextFault::NoColumn, name);
    if (state == u"42702"_s) return textFault(TextFault::AmbiguousColumn, name);
    if (state == u"42883"_s) return u"нет функции (%1)"_s.arg(text);
    if (state == u"42601"_s) return textFault(TextFault::Syntax, text);
    if (state == u"57014"_s) return u"выполнение прервано"_s;
    static const QHash<QString, QString> codes{
        {u"22001"_s, u"значение длиннее поля"_s},
        {u"22012"_s, u"деление на ноль"_s},
        {u"22021"_s, u"в тексте есть знак, которого нет в кодировке базы данных"_s},
        {u"22P05"_s, u"в тексте есть знак, которого нет в кодировке базы данных"_s},
        {u"23503"_s, u"изменение нарушает связь таблиц"_s},
        {u"25P02"_s, u"транзакция прервана прежней ошибкой"_s},
        {u"53200"_s, u"серверу не хватило памяти"_s},
        {u"53300"_s, u"на сервере слишком много подключений"_s},
    };
    // Exact codes come before the class, which says less: 22012 gives division by zero here, but
    // only an invalid value by its class "22".
    if (const auto it = codes.constFind(state); it != codes.constEnd()) return *it;
    return u"%1 (%2)"_s.arg(classText(state), text);
}

DatabaseError refusal(const QList<schema::Table>& design, const pg_conn* connection, const pg_result* result,
                      bool writing) {
    const QString state = field(result, PG_DIAG_SQLSTATE);
    const QString consequence = writing ? u", изменение не записано"_s : QString();
    // Tested first because a lost connection often leaves no result and so no code, which would
    // otherwise fall through to Engine. The prefix "57P" takes in server shutdowns but not 57014,
    // a cancelled statement, which is handled below.
    if (!result || PQstatus(connection) == CONNECTION_BAD || state.startsWith(u"08"_s) || state.startsWith(u"57P"_s))
        return DatabaseError::refused(Refusal::Lost, u"связь с сервером потеряна"_s + consequence);
    // The rule's own message is passed on as it is, without class words around it.
    if (state == QLatin1String(kRuleRefusal))
        return DatabaseError::refused(Refusal::Rule, field(result, PG_DIAG_MESSAGE_PRIMARY));
    if (state == u"23505"_s) {
        QStringList key;
        // The detail is the table's key fields from the design, joined by commas; it stays empty
        // for a table the design does not have.
        if (const schema::Table* t = schema::find(design, field(result, PG_DIAG_TABLE_NAME))) key = t->key;
        return DatabaseError::refused(Refusal::DuplicateKey, key.join(u", "_s));
    }
    if (state == u"23514"_s)
        return DatabaseError::refused(Refusal::Check, checkMessage(design, field(result, PG_DIAG_TABLE_NAME),
                                                                   field(result, PG_DIAG_CONSTRAINT_NAME)));
    if (state == u"23502"_s) {
        const schema::Column* column =
            schema::findField(design, field(result, PG_DIAG_TABLE_NAME), field(result, PG_DIAG_COLUMN_NAME));
        // The server's column name is used when the design has no such field.
        return DatabaseError::refused(Refusal::Check, u"поле %1 должно быть заполнено"_s.arg(
                                                          column ? column->name : field(result, PG_DIAG_COLUMN_NAME)));
    }
    if (state == u"22008"_s || state == u"22007"_s)
        return DatabaseError::refused(Refusal::Check, u"значение не дата или такого дня нет"_s);
    if (state == u"22P02"_s || state == u"22003"_s)
        return DatabaseError::refused(Refusal::Check, u"значение не число или выходит за пределы"_s);
    // All three have an entry in errorText's table of exact codes, so the clerk sees those words
    // and not the server's.
    if (state == u"22021"_s || state == u"22P05"_s || state == u"22001"_s)
        return DatabaseError::refused(Refusal::Check, errorText(connection, result));
    // A lock not available, a serialization failure and a deadlock: the same action may succeed
    // when repeated, so they share a kind apart from Engine.
    if (state == u"55P03"_s || state == u"40001"_s || state == u"40P01"_s)
        return DatabaseError::refused(Refusal::Locked, errorText(connection, result));
    if (state == u"25006"_s) return DatabaseError::refused(Refusal::ReadOnly, errorText(connection, result));
    if (state == u"42501"_s)
        return DatabaseError::refusedAs(Refusal::ReadOnly,
                                        u"нет права на это действие (его даёт владелец базы данных)"_s + consequence);
    if (state == u"53100"_s) return DatabaseError::refused(Refusal::DiskFull, errorText(connection, result));
    if (state == u"57014"_s) return DatabaseError::refusedAs(Refusal::Engine, u"выполнение прервано"_s + consequence);
    if (state.startsWith(u"XX"_s)) return DatabaseError::refused(Refusal::Damaged, errorText(connection, result));
    // What remains, such as a syntax error or a broken foreign key (23503), differs for the caller
    // only in its text.
    return DatabaseError::refused(Refusal::Engine, errorText(connection, result));
}

}  // namespace kit::postgres
