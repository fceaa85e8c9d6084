/*
 * Builds the store's errors in the clerk's words, each with a text to show, a kind to branch on
 * and the bare detail. A refusal raised without its table is marked as awaiting one;
 * Database::forTable catches it and rethrows what about() returns, now prefixed with the table.
 */
#include "kit/store/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace kit {

namespace {

// Rule, Check and Lost fall through to the bare detail, which is already a whole message.
QString refusalText(Refusal kind, const QString& detail) {
    switch (kind) {
        case Refusal::DuplicateKey:
            return u"запись с таким ключом (%1) уже есть"_s.arg(detail);
        case Refusal::MissingTable:
            return textFault(TextFault::NoTable, detail);
        case Refusal::DiskFull:
            return u"нет места на диске, изменение не записано"_s;
        case Refusal::ReadOnly:
            return u"база данных открыта только для чтения, изменение не записано"_s;
        case Refusal::Locked:
            return u"база данных занята другой программой, изменение не записано"_s;
        case Refusal::Io:
            return u"ошибка ввода-вывода, изменение не записано (%1)"_s.arg(detail);
        case Refusal::Damaged:
            return u"файл базы данных повреждён (%1)"_s.arg(detail);
        case Refusal::Engine:
        case Refusal::Other:
            return u"ошибка базы данных: %1"_s.arg(detail);
        case Refusal::Rule:
        case Refusal::Check:
        case Refusal::Lost:
            break;
    }
    return detail;
}

}  // namespace

QString textFault(TextFault fault, const QString& what) {
    switch (fault) {
        case TextFault::NoTable:
            return u"нет таблицы "_s + what;
        case TextFault::NoColumn:
            return u"нет поля "_s + what;
        case TextFault::AmbiguousColumn:
            return u"поле названо неоднозначно: "_s + what;
        case TextFault::Syntax:
            return u"синтаксическая ошибка (%1)"_s.arg(what);
    }
    return what;
}

DatabaseError DatabaseError::refused(Refusal kind, const QString& detail) {
    DatabaseError error(refusalText(kind, detail), kind, detail);
    // The store's rules name their table themselves.
    error.awaitsTable_ = kind != Refusal::Rule;
    return error;
}

// The words serve as both text and detail, and even a Rule awaits its table here.
DatabaseError DatabaseError::refusedAs(Refusal kind, const QString& words) {
    DatabaseError error(words, kind, words);
    error.awaitsTable_ = true;
    return error;
}

// The copy no longer awaits a table, so an outer forTable passes it on without a second prefix.
// The detail stays unprefixed.
DatabaseError DatabaseError::about(const QString& table) const {
    // The text is appended after arg(), so a "%1" inside it is not substituted.
    return DatabaseError(u"Таблица %1: "_s.arg(table) + text_, kind_, detail_);
}

// Never awaits a table: it is either named here or, for a Rule, left to the message.
DatabaseError DatabaseError::refused(Refusal kind, const QString& table, const QString& detail) {
    const QString text = refusalText(kind, detail);
    return DatabaseError(kind == Refusal::Rule ? text : u"Таблица %1: "_s.arg(table) + text, kind, detail);
}

}  // namespace kit
