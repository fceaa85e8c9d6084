// A clerk at the office server, headless, posting through the program's own cursors for a while:
// new suppliers and invoices under numbers of its own, and a shared stock count raised by one. It
// says what became of each change, so that whoever counts the rows afterwards knows what the
// program told the clerk. A refused change is posted again, as typed, until it is written.
// Usage, with the engine configuration from TARVELO_ENGINE_CONFIG:
//   office-clerk N SECONDS
// Each line: "ok KIND KEY", "refused KIND KEY TEXT", "unknown KIND KEY", "remark TEXT", and "done"
// at the end. KIND is supplier, invoice or count; a count's key is the number of its raise.

#include <QCoreApplication>
#include <QDate>
#include <chrono>
#include <cstdio>
#include <thread>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/Remarks.h"
#include "kit/store/TableCursor.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Says the store's remarks; true when one tells that the change sent before the connection was lost
// was written after all.
bool sayRemarks() {
    bool written = false;
    for (const QString& remark : kit::remarks::take()) {
        say(u"remark "_s + remark);
        written = written || (remark.endsWith(u" записано."_s) && !remark.endsWith(u"не записано."_s));
    }
    return written;
}

// A commit whose fate was not known when it was refused, found written when the next change began.
bool foundWrittenBefore(const QString& text) { return text.contains(u"записано; это изменение не сделано"_s); }

class Clerk {
public:
    Clerk(int number, Clock::time_point end) : first_(number * 100000), end_(end) {}

    void work() {
        open(suppliers_);
        open(invoices_);
        open(stock_);
        for (int i = 0; Clock::now() < end_; ++i) {
            switch (i % 3) {
                case 0:
                    appendSupplier(first_ + i);
                    break;
                case 1:
                    appendInvoice(first_ + i);
                    break;
                case 2:
                    raiseCount(first_ + i);
                    break;
            }
        }
        say(u"done"_s);
    }

private:
    void open(kit::TableCursor& cursor) {
        while (Clock::now() < end_) {
            try {
                cursor.open();
                return;
            } catch (const kit::DatabaseError&) {
                std::this_thread::sleep_for(100ms);
            }
        }
    }

    // Posts the typed change until it is written or the time is up; a conflict ends it unwritten. A
    // cursor leaves its editing state only with the change stored, also when what it reads after the
    // write then fails; a change found written after its answer was lost is not posted again.
    void postUntilWritten(kit::TableCursor& cursor, const QString& what) {
        while (Clock::now() < end_) {
            try {
                cursor.post();
                sayRemarks();
                say(u"ok "_s + what);
                return;
            } catch (const kit::ConflictError& e) {
                sayRemarks();
                say(u"refused %1 %2"_s.arg(what, e.text()));
                drop(cursor);
                return;
            } catch (const kit::DatabaseError& e) {
                if (sayRemarks() || foundWrittenBefore(e.text()) || !cursor.isEditing()) {
                    say(u"ok "_s + what);
                    drop(cursor);
                    return;
                }
                if (e.kind() == kit::Refusal::DuplicateKey) {
                    say(u"duplicate %1 %2"_s.arg(what, e.text()));
                    drop(cursor);
                    return;
                }
                say(u"%1 %2 %3"_s.arg(e.text().contains(u"станет известно"_s) ? u"unknown"_s : u"refused"_s, what,
                                      e.text()));
                std::this_thread::sleep_for(50ms);
            }
        }
        say(u"unknown "_s + what);
    }

    void appendSupplier(int pid) {
        if (!begin(suppliers_)) return;
        suppliers_.append();
        suppliers_.fieldByName(u"PID"_s).setValue(pid);
        suppliers_.fieldByName(u"PName1"_s).setValue(u"Клерк %1"_s.arg(pid));
        postUntilWritten(suppliers_, u"supplier %1"_s.arg(pid));
    }

    void appendInvoice(int nid) {
        if (!begin(invoices_)) return;
        invoices_.append();
        invoices_.fieldByName(u"NID"_s).setValue(nid);
        invoices_.fieldByName(u"NDate"_s).setValue(QDate(2024, 5, 1));
        invoices_.fieldByName(u"NtID"_s).setValue(1);
        invoices_.fieldByName(u"Nkol-vo"_s).setValue(2);
        postUntilWritten(invoices_, u"invoice %1"_s.arg(nid));
    }

    // The first stock row's count, raised by one as the clerk sees it; another clerk's raise in
    // between refuses it, and it is not retried.
    void raiseCount(int raise) {
        if (!begin(stock_)) return;
        try {
            stock_.resyncIfStale();
            stock_.first();
            stock_.edit();
            stock_.fieldByName(u"SKol-vo"_s).setValue(stock_.fieldByName(u"SKol-vo"_s).asFloat() + 1);
        } catch (const kit::DatabaseError&) {
            sayRemarks();
            drop(stock_);
            std::this_thread::sleep_for(50ms);
            return;
        }
        postUntilWritten(stock_, u"count %1"_s.arg(raise));
    }

    // The pending change goes; a cursor that cannot even read its rows again is closed, to be opened
    // at the next change.
    void drop(kit::TableCursor& cursor) {
        try {
            if (cursor.isEditing()) cursor.cancel();
        } catch (const kit::DatabaseError&) {
            sayRemarks();
            cursor.close();
        }
    }

    // A cursor that could not open is opened again; whatever was pending on it is gone.
    bool begin(kit::TableCursor& cursor) {
        try {
            if (!cursor.isActive()) cursor.open();
            drop(cursor);
            return cursor.isActive();
        } catch (const kit::DatabaseError&) {
            sayRemarks();
            std::this_thread::sleep_for(50ms);
            return false;
        }
    }

    int first_;
    Clock::time_point end_;
    kit::TableCursor suppliers_{nullptr, u"postavshik.DB"_s, data::kAlias};
    kit::TableCursor invoices_{nullptr, u"Nakladnaya.DB"_s, data::kAlias};
    kit::TableCursor stock_{nullptr, u"Sklad.DB"_s, data::kAlias};
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) return 2;
    data::useStore();
    kit::formats::useSystemLocale();
    Clerk(args[0].toInt(), Clock::now() + std::chrono::seconds(args[1].toInt())).work();
    return 0;
}
