/*
 * Runs handlers so that no exception escapes into Qt's event loop, and turns whatever was thrown
 * into a message, or into silence.
 */
#include "kit/ui/Guard.h"

#include <exception>

#include "kit/store/DatabaseError.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace kit::ui {

QString currentErrorText() {
    try {
        // Rethrows the exception in flight to sort it by type; outside a catch block this would
        // end the program.
        throw;
    } catch (const DatabaseError& e) {
        return e.text();
    } catch (const Refusal& r) {
        return r.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Неизвестная ошибка"_s;
    }
}

bool guarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const Refusal& r) {
        showMessage(r.message);
        return false;
    } catch (...) {
        showError(currentErrorText());
        return false;
    }
}

}  // namespace kit::ui
