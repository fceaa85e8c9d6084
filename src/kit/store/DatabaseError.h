#pragma once

#include <QString>
#include <stdexcept>

namespace kit {

// The one kind of error the store raises for every refusal: a duplicate key, a refused delete,
// a missing table or alias, a value that does not convert, an operation in the wrong state.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A write refused because another program deleted or changed the record since it was read. It is
// a database error like any other, but says what happened rather than standing for a link rule.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

}  // namespace kit
