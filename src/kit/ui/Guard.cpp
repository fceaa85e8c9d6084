/*
 * Turns whatever a handler throws into a false result, with a message box where one is due. A
 * silent abort and a refusal have branches of their own. Any other exception reaches the
 * catch-all, where currentErrorText() rethrows it to find its text.
 */
#include "kit/ui/Guard.h"

#include <exception>

#include "kit/store/DatabaseError.h"
#include "kit/store/Remarks.h"
#include "kit/ui/LiveWindows.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace kit::ui {

QString currentErrorText() {
    try {
        // Valid only while an exception is being handled; otherwise this ends the program.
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

namespace {

// What the store had to say of work that went through, before anything else is said.
void showRemarks() {
    for (const QString& remark : remarks::take()) showMessage(remark);
}

}  // namespace

bool guarded(const std::function<void()>& handler) {
    // Declared outside the try, so the message boxes in the catch branches still count as work.
    const AtWork working;
    try {
        handler();
        showRemarks();
        return true;
    } catch (const SilentAbort&) {
        showRemarks();
        return false;
    } catch (const Refusal& r) {
        showRemarks();
        showMessage(r.message);
        return false;
    } catch (...) {
        const QString text = currentErrorText();
        showRemarks();
        showError(text);
        return false;
    }
}

}  // namespace kit::ui
