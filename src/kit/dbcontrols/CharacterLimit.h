#pragma once

#include <QValidator>

namespace kit {

// A line edit's limit in characters, as the store counts them. An insertion that would go past it
// is cut where it ends, at the cursor, as the edit's own limit cuts it; but a character outside the
// basic plane counts as one and is never cut between its two halves.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    explicit CharacterLimit(QObject* parent) : QValidator(parent) {}

    // A negative limit is none.
    void setLimit(qsizetype limit) { limit_ = limit; }

    State validate(QString& input, int& pos) const override;

private:
    qsizetype limit_ = -1;
};

}  // namespace kit
