#include "Progress.h"

#include <unistd.h>

#include "kit/store/Database.h"
#include "kit/store/SqlText.h"

using namespace Qt::StringLiterals;

namespace {

// A line is redrawn in place only on a terminal that can clear a line; a dumb one (an editor's
// shell, a serial console) gets the plain lines a log gets.
bool redrawsLines() {
    const QByteArray term = qgetenv("TERM");
    return isatty(STDERR_FILENO) && !term.isEmpty() && term != "dumb";
}

}  // namespace

Progress::Progress() : terminal_(redrawsLines()) { sinceDrawn_.start(); }

// A command that stops half-way leaves its line as it stood, ended, so its message starts afresh.
Progress::~Progress() {
    if (drawn_) write(u"\n"_s);
}

// Called at every step of the work, so it decides before it formats anything.
void Progress::show(const QString& label, qint64 done, qint64 total) {
    const bool finished = done >= total;
    if (label != label_) {
        if (drawn_) write(u"\n"_s);
        drawn_ = false;
        label_ = label;
        tenthShown_ = -1;
        ended_ = false;
    }
    if (ended_) return;
    ended_ = finished;
    const auto text = [&] { return u"%1: %2 из %3"_s.arg(label).arg(done).arg(total); };
    if (terminal_) {
        if (!finished && drawn_ && sinceDrawn_.elapsed() < 100) return;
        write(u"\r\033[K"_s + text() + (finished ? u"\n"_s : QString()));
        drawn_ = !finished;
        sinceDrawn_.restart();
        return;
    }
    // Whole tenths, rounded down: 37 of 120 gives 370 / 120 = 3. A total of 0 counts as finished
    // and takes 10, so it never reaches the division.
    const int tenth = finished ? 10 : int(done * 10 / total);
    if (tenth <= tenthShown_ || (!finished && tenthShown_ >= 0 && sinceDrawn_.elapsed() < 1000)) return;
    write(text() + u'\n');
    tenthShown_ = tenth;
    sinceDrawn_.restart();
}

void Progress::clear() {
    if (!drawn_) return;
    write(u"\r\033[K"_s);
    drawn_ = false;
}

void Progress::write(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

qint64 progressTotal(kit::Database& db, const QString& table) {
    if (const kit::Database::Ledger* ledger = db.ledger(table)) return ledger->rows;
    return kit::Database::forTable(table, [&] {
        kit::Statement& count = db.prepared(u"SELECT count(*) FROM %1"_s.arg(kit::sql::quoted(db.table(table).name)));
        const qint64 total = count.step() ? count.value(0).toLongLong() : 0;
        count.reset();
        return total;
    });
}
