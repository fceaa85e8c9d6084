#include "kit/store/postgres/PgErrors.h"

#include <libpq-fe.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kit::postgres {

namespace {

QString field(const pg_result* result, int code) {
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The store's checks are named after their table, column and kind: "tovar_tname_len".
QString checkMessage(const QList<schema::Table>& design, const QString& table, const QString& constraint) {
    const schema::Table* t = schema::find(design, table);
    if (t)
        for (const schema::Column& c : t->columns) {
            const QString prefix = (t->name + u'_' + c.name + u'_').toLower();
            if (!constraint.startsWith(prefix)) continue;
            const QString kind = constraint.mid(prefix.size());
            if (kind == u"len"_s) return u"значение поля %1 длиннее %2 символов"_s.arg(c.name).arg(c.size);
            if (kind == u"num"_s) return u"поле %1 должно быть конечным числом"_s.arg(c.name);
        }
    return u"изменение отклонено правилом базы данных (%1)"_s.arg(constraint);
}

}  // namespace

QString errorText(const pg_conn* connection, const pg_result* result) {
    const QString state = field(result, PG_DIAG_SQLSTATE);
    QString text = field(result, PG_DIAG_MESSAGE_PRIMARY);
    if (text.isEmpty()) text = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    static const QRegularExpression quotedName(u"\"([^\"]*)\""_s);
    const QString name = quotedName.match(text).captured(1);
    if (state == u"42P01"_s) return textFault(TextFault::NoTable, name);
    if (state == u"42703"_s) return textFault(TextFault::NoColumn, name);
    if (state == u"42702"_s) return textFault(TextFault::AmbiguousColumn, name);
    if (state == u"42883"_s) return u"нет функции (%1)"_s.arg(text);
    if (state == u"42601"_s) return textFault(TextFault::Syntax, text);
    if (state == u"57014"_s) return u"выполнение прервано"_s;
    return text;
}

DatabaseError refusal(const QList<schema::Table>& design, const pg_conn* connection, const pg_result* result) {
    const QString state = field(result, PG_DIAG_SQLSTATE);
    if (!result || PQstatus(connection) == CONNECTION_BAD)
        return DatabaseError::refused(Refusal::Io, u"связь с сервером потеряна"_s);
    if (state == QLatin1String(kRuleRefusal))
        return DatabaseError::refused(Refusal::Rule, field(result, PG_DIAG_MESSAGE_PRIMARY));
    if (state == u"23505"_s) {
        QStringList key;
        if (const schema::Table* t = schema::find(design, field(result, PG_DIAG_TABLE_NAME))) key = t->key;
        return DatabaseError::refused(Refusal::DuplicateKey, key.join(u", "_s));
    }
    if (state == u"23514"_s)
        return DatabaseError::refused(Refusal::Check, checkMessage(design, field(result, PG_DIAG_TABLE_NAME),
                                                                   field(result, PG_DIAG_CONSTRAINT_NAME)));
    if (state == u"22008"_s || state == u"22007"_s)
        return DatabaseError::refused(Refusal::Check, u"значение не дата или такого дня нет"_s);
    if (state == u"22P02"_s || state == u"22003"_s)
        return DatabaseError::refused(
            Refusal::Check, u"значение не число или выходит за пределы (%1)"_s.arg(errorText(connection, result)));
    if (state == u"55P03"_s || state == u"40001"_s || state == u"40P01"_s)
        return DatabaseError::refused(Refusal::Locked, errorText(connection, result));
    if (state == u"25006"_s || state == u"42501"_s)
        return DatabaseError::refused(Refusal::ReadOnly, errorText(connection, result));
    if (state == u"53100"_s) return DatabaseError::refused(Refusal::DiskFull, errorText(connection, result));
    if (state == u"42P01"_s) return DatabaseError::refused(Refusal::Engine, errorText(connection, result));
    if (state.startsWith(u"08"_s) || state.startsWith(u"57P"_s))
        return DatabaseError::refused(Refusal::Io, u"связь с сервером потеряна"_s);
    if (state.startsWith(u"XX"_s)) return DatabaseError::refused(Refusal::Damaged, errorText(connection, result));
    return DatabaseError::refused(Refusal::Engine, errorText(connection, result));
}

}  // namespace kit::postgres
