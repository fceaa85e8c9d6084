#include "kit/ui/Rules.h"

#include "kit/store/DataSet.h"
#include "kit/store/DatabaseError.h"
#include "kit/ui/Guard.h"
#include "kit/ui/Messages.h"

namespace kit::ui {

void refuseValue(const std::optional<QString>& refusal) {
    if (refusal) refuse(*refusal);
}

void requireComplete(const std::optional<QString>& missing) {
    if (!missing) return;
    showMessage(*missing);
    stopSilently();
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
