#pragma once

#include <QString>
#include <QVariant>

namespace kit {

// A statement prepared once on a connection and run many times. Every engine hands back the same
// value types: numbers as double or qint64, texts as QString, dates as ISO texts, and an empty
// value for NULL, so that the cursors compare and order values alike whatever holds them.
class Statement {
public:
    virtual ~Statement() = default;

    // Parameters count from 0; a value is bound as the type it holds.
    virtual void bind(int index, const QVariant& value) = 0;
    // Starts the run with the values bound, its rows to be read by step: an engine across a network
    // sends it with the next statement that waits for an answer, so that statements that do not
    // wait for each other share one round trip. Its rows are read before its transaction ends.
    virtual void start() = 0;
    // The next row; false at the end. Throws DatabaseError when the engine fails.
    virtual bool step() = 0;
    virtual QVariant value(int column) const = 0;
    // Ready to bind and run again; the bindings are cleared.
    virtual void reset() = 0;
    // The rows that the last run inserted, changed or deleted.
    virtual qint64 changes() const = 0;

    // Runs it to its end, leaving what rows it yields unread: a write, or a statement that makes
    // or drops.
    void runToEnd() {
        while (step()) {
        }
    }
};

}  // namespace kit
