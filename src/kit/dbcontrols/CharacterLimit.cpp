#include "kit/dbcontrols/CharacterLimit.h"

#include "kit/store/Formats.h"

namespace kit {

QValidator::State CharacterLimit::validate(QString& input, int& pos) const {
    if (limit_ < 0) return Acceptable;
    qsizetype over = formats::characterCount(input) - limit_;
    // The characters just before the cursor are the ones the clerk put there.
    int cut = pos;
    for (; over > 0 && cut > 0; --over)
        cut -= cut >= 2 && input[cut - 1].isLowSurrogate() && input[cut - 2].isHighSurrogate() ? 2 : 1;
    input.remove(cut, pos - cut);
    pos = cut;
    return Acceptable;
}

}  // namespace kit
