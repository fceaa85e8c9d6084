// A clerk at the program: the whole start-up path (every window, the data module's connection
// included), then saves through the suppliers window's cursor. After each save returns it prints
// the supplier's number, so that whoever kills it knows what was acknowledged.
// Usage, with the engine configuration from TARVELO_ENGINE_CONFIG:
//   clerk post FIRST   saves suppliers FIRST, FIRST + 1, … until it is killed
//   clerk serve        reads commands from stdin: "save N" saves supplier N, "report" starts the
//                      suppliers report and closes its preview once the first page shows,
//                      "dialog KIND WAY [FOLDER]" takes one of the preview's file dialogs into a
//                      folder (see fileDialog); each answers one line when done

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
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

// Runs the event loop until done, or for ten seconds; whether it is done.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The folders the file lists under a dialog have read, as they report them.
class Listed {
public:
    explicit Listed(QWidget* dialog) {
        for (QFileSystemModel* files : dialog->findChildren<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::directoryLoaded, &listening_,
                             [this](const QString& path) { folders_.append(QFileInfo(path).canonicalFilePath()); });
    }
    bool contains(const QString& folder) const { return folders_.contains(QFileInfo(folder).canonicalFilePath()); }

private:
    QObject listening_;  // what the lists report reaches this while it is there
    QStringList folders_;
};

// The modal dialog shown now, once it is there.
template <typename Dialog>
Dialog* shownDialog() {
    Dialog* dialog = nullptr;
    waitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; });
    return dialog;
}

// Typed as a clerk types, a key at a time, so that the field's completion follows the path.
void type(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        QTest::keyClicks(field, QString(c));
        QTest::qWait(5);
    }
}

// Takes the file dialog shown now into the folder as WAY says, waits until it has listed the
// folder, and cancels it: "here" leaves it where it opened (the folder given, else the current
// one), "typed" types the folder's path into its file name, "opened" goes into the folder as a
// double click does.
bool listInFileDialog(const QString& way, const QString& folder) {
    auto* dialog = shownDialog<QFileDialog>();
    if (!dialog) return false;
    Listed listed(dialog);
    if (way == u"typed"_s) type(dialog->findChild<QLineEdit*>(u"fileNameEdit"_s), folder + u'/');
    if (way == u"opened"_s) dialog->setDirectory(folder);
    const bool done = waitFor([&] { return listed.contains(folder.isEmpty() ? QDir::currentPath() : folder); });
    QTest::qWait(200);
    dialog->reject();
    return done;
}

// The print setup with printing to a file chosen: with "typed" the folder's path typed into the
// file name (with "browse" a file's in the folder), and with "browse" the button beside it pressed
// and its dialog left where it opens.
bool listInPrintDialog(const QString& kind, const QString& way, const QString& folder) {
    auto* dialog = shownDialog<QPrintDialog>();
    if (!dialog) return false;
    auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
    auto* name = dialog->findChild<QLineEdit*>(u"filename"_s);
    if (!printers || !name) return false;
    printers->setCurrentIndex(printers->count() - 1);
    Listed listed(dialog);
    bool done = true;
    if (way == u"typed"_s) {
        name->clear();
        type(name, kind == u"browse"_s ? folder + u"/print.pdf"_s : folder + u'/');
        done = kind == u"browse"_s || waitFor([&] { return listed.contains(folder); });
    }
    if (kind == u"browse"_s) {
        QTimer::singleShot(0, [&] { done = listInFileDialog(u"here"_s, folder); });
        dialog->findChild<QAbstractButton*>(u"fileBrowser"_s)->click();
    }
    QTest::qWait(200);
    dialog->reject();
    return done;
}

// "dialog load|save WAY [FOLDER]": the preview's "Load Report" or "Save Report"; "dialog
// print|browse WAY [FOLDER]": its printer setup, see listInPrintDialog. Answers "dialog" once the
// dialog has listed the folder and is closed.
void fileDialog(const QStringList& words) {
    const QString kind = words.value(1), way = words.value(2), folder = words.value(3);
    kit::Report* report = fmprintpost->QuickRep1;
    bool triggered = false, done = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        kit::report::Preview* preview = report->preview();
        if (!preview || !preview->pages() || triggered) return;
        triggered = true;
        QTimer::singleShot(0, [&] {
            done = kind == u"load"_s || kind == u"save"_s ? listInFileDialog(way, folder)
                                                          : listInPrintDialog(kind, way, folder);
        });
        const QString command = kind == u"load"_s   ? u"Load Report"_s
                                : kind == u"save"_s ? u"Save Report"_s
                                                    : u"Printer setup"_s;
        preview->action(command)->trigger();
        preview->close();
    });
    poll.start();
    report->start();
    say(done ? u"dialog"_s : u"dialog not listed"_s);
}

void serve() {
    for (std::string line; std::getline(std::cin, line);) {
        const QString command = QString::fromStdString(line).trimmed();
        if (command.startsWith(u"save "_s))
            save(command.mid(5).toLongLong());
        else if (command == u"report"_s)
            report();
        else if (command.startsWith(u"dialog "_s))
            fileDialog(command.split(u' '));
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
