// A clerk at the program: the whole start-up path (every window, the data module's connection
// included), then saves through the suppliers window's cursor. After each save returns it prints
// the supplier's number, so that whoever kills it knows what was acknowledged.
// Usage, with the engine configuration from TARVELO_ENGINE_CONFIG:
//   clerk post FIRST   saves suppliers FIRST, FIRST + 1, … until it is killed
//   clerk serve        reads commands from stdin: "save N" saves supplier N, "report" starts the
//                      suppliers report and closes its preview once the first page shows; each
//                      answers one line when done

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/WindowSet.h"
#include "data/Store.h"
#include "editing/Utpost.h"
#include "kit/report/Pages.h"
#include "kit/report/Preview.h"
#include "kit/report/Report.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/Formats.h"
#include "kit/store/TableCursor.h"
#include "reports/Utprintpost.h"

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void save(long long pid) {
    kit::TableCursor* post = Fmpost->post;
    post->append();
    post->fieldByName(u"PID"_s).setValue(double(pid));
    post->fieldByName(u"PName1"_s).setValue(u"Поставщик %1"_s.arg(pid));
    post->post();
    say(QString::number(pid));
}

// The preview's nested loop returns once the preview closes.
void report() {
    kit::Report* report = fmprintpost->QuickRep1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (report->preview() && report->preview()->pages()) report->preview()->close();
    });
    poll.start();
    report->start();
    say(u"report"_s);
}

void serve() {
    for (std::string line; std::getline(std::cin, line);) {
        const QString command = QString::fromStdString(line).trimmed();
        if (command.startsWith(u"save "_s))
            save(command.mid(5).toLongLong());
        else if (command == u"report"_s)
            report();
        else
            say(u"unknown command: "_s + command);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args.first() == u"post"_s) != (args.size() == 2)) return 2;
    data::useStore();
    kit::formats::useSystemLocale();
    try {
        app::createWindowSet();
        if (args.first() == u"post"_s)
            for (long long pid = args[1].toLongLong();; ++pid) save(pid);
        serve();
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "clerk: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
    app::destroyWindowSet();
    return 0;
}
