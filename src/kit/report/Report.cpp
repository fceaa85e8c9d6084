#include "kit/report/Report.h"

#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace kit {

void Report::start() {
    // The band engine and its preview are not built yet; say so rather than do nothing.
    ui::showMessage(u"Предварительный просмотр и печать отчётов ещё не готовы."_s);
}

}  // namespace kit
