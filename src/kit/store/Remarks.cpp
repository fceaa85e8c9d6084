/*
 * One list for the whole program, made at first use, gathers texts until take() empties it.
 */
#include "kit/store/Remarks.h"

namespace kit::remarks {

namespace {

QStringList& pending() {
    static QStringList p;
    return p;
}

}  // namespace

void add(const QString& text) { pending().append(text); }

QStringList take() { return std::exchange(pending(), QStringList()); }

}  // namespace kit::remarks
