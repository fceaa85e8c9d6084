#pragma once

#include <QString>
#include <stdexcept>

namespace kit {

// What the store refused, by kind, so that the clerk's messages do not depend on an engine's words.
enum class Refusal {
    Other,         // an operation in the wrong state, a value that does not convert, …
    Rule,          // a rule of the store's own refused the change; its message says which
    Check,         // a check of the store refused a value; its message says which field
    DuplicateKey,  // a second record with the same key
    MissingTable,
    DiskFull,
    ReadOnly,
    Locked,  // another program holds the data
    Io,
    Lost,  // the connection to a server went; the detail says what became of the work
    Damaged,
    Engine,  // anything else the engine said, in its words
};

// What is wrong in a statement's text, in the same words whichever engine found it: a name the
// data does not hold (as the engine spells it), or the engine's own account of a syntax error.
enum class TextFault { NoTable, NoColumn, AmbiguousColumn, Syntax };
QString textFault(TextFault fault, const QString& what);

// The one kind of error the store raises for every refusal: a duplicate key, a refused delete,
// a missing table or alias, a value that does not convert, an operation in the wrong state.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text, Refusal kind = Refusal::Other, const QString& detail = {})
        : std::runtime_error(text.toStdString()), text_(text), detail_(detail.isEmpty() ? text : detail), kind_(kind) {}
    const QString& text() const { return text_; }
    // What the store said, without the table it was about: the rule's message, the engine's words.
    const QString& detail() const { return detail_; }
    Refusal kind() const { return kind_; }

    // Work refused by the store, in the clerk's words: detail is the rule's or the check's message,
    // the key's fields, the missing table, or the engine's own words. An engine refuses without
    // knowing the table; the work that knows it names it (about), and a rule's message names its
    // table itself.
    static DatabaseError refused(Refusal kind, const QString& detail);
    static DatabaseError refused(Refusal kind, const QString& table, const QString& detail);
    // A refusal of the kind in words of its own, also waiting for its table.
    static DatabaseError refusedAs(Refusal kind, const QString& words);
    // Whether this is a refusal that names no table yet.
    bool awaitsTable() const { return awaitsTable_; }
    // The refusal about the table.
    DatabaseError about(const QString& table) const;

private:
    QString text_;
    QString detail_;
    Refusal kind_;
    bool awaitsTable_ = false;
};

// A write refused because another program deleted or changed the record since it was read. It is
// a database error like any other, but says what happened rather than standing for a link rule.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

}  // namespace kit
