#include "kit/ui/Rules.h"

#include "kit/store/DataSet.h"
#include "kit/store/DatabaseError.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"

namespace kit::ui {

void refuseNegative(const Field& field, const QString& message) {
    if (field.asFloat() < 0) refuse(message);
}

void requireFilled(std::initializer_list<FillStep> steps) {
    for (const FillStep& step : steps) {
        if (!step.edit->text().isEmpty()) continue;
        showMessage(step.message);
        stopSilently();
    }
}

void deleteOrRefuse(DataSet& cursor, const QString& refusal) {
    try {
        cursor.remove();
    } catch (const ConflictError&) {
        throw;  // another program changed or deleted the record: that is what the clerk must hear
    } catch (const DatabaseError&) {
        showMessage(refusal);
    }
}

}  // namespace kit::ui
