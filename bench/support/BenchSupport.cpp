#include "support/BenchSupport.h"

#include <sched.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "data/Store.h"
#include "kit/store/Aliases.h"
#include "kit/store/Formats.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Messages.h"

using namespace Qt::StringLiterals;

namespace bench {

namespace {

[[noreturn]] void usage(const char* program, const QStringList& known, const std::string& message) {
    std::fprintf(stderr,
                 "%s: %s\n"
                 "usage: %s [--data DIR] [--reps N] [--list] [NAME...]\n"
                 "  DIR: a data directory made by tarvelo-bench-data (default: $TARVELO_BENCH_DATA)\n"
                 "  NAME: %s (default: all, in this order)\n",
                 program, message.c_str(), program, known.join(u' ').toLocal8Bit().constData());
    std::exit(2);
}

// The processors the program could run on, and the one it keeps to.
cpu_set_t startProcessors, oneProcessor;

// The offscreen platform says, for every window shown, that it cannot pass size hints on; that
// says nothing of the figures.
QtMessageHandler otherMessages = nullptr;

void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(u"propagateSizeHints()"_s)) return;
    if (otherMessages)
        otherMessages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

Options parseOptions(int argc, char** argv, const char* program, const QStringList& known) {
    Options o;
    o.dataDir = qEnvironmentVariable("TARVELO_BENCH_DATA");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--list"_s) {
            std::printf("%s\n", known.join(u'\n').toLocal8Bit().constData());
            std::exit(0);
        }
        if (arg == u"--data"_s || arg == u"--reps"_s) {
            if (i + 1 >= argc) usage(program, known, "missing value");
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (arg == u"--data"_s)
                o.dataDir = value;
            else if (bool ok = false; (o.reps = value.toInt(&ok)), !ok || o.reps < 1)
                usage(program, known, "--reps wants a positive number");
        } else if (known.contains(arg)) {
            o.names.append(arg);
        } else {
            usage(program, known, "unknown benchmark " + arg.toStdString());
        }
    }
    if (o.dataDir.isEmpty()) usage(program, known, "no data directory");
    o.dataDir = QDir(o.dataDir).absolutePath();
    if (!QFileInfo::exists(QDir(o.dataDir).filePath(data::kDatabaseFile)))
        usage(program, known, "no database in " + o.dataDir.toStdString() + "; make it with tarvelo-bench-data");
    QStringList ordered;
    for (const QString& name : known)
        if (o.names.isEmpty() || o.names.contains(name)) ordered.append(name);
    o.names = ordered;

    // Our own alias file, so that neither the user's configuration nor the data set's folder,
    // which other runs share, is written.
    static QTemporaryDir config;
    if (!config.isValid()) usage(program, known, "no temporary folder for the engine's configuration");
    qputenv("TARVELO_ENGINE_CONFIG", config.filePath(u"engine.ini"_s).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", config.path().toLocal8Bit());
    otherMessages = qInstallMessageHandler(quietPlatform);
    // Ours and the reference on one processor, a child process too: on a shared machine one
    // processor can run the same work half as fast again as another.
    sched_getaffinity(0, sizeof startProcessors, &startProcessors);
    CPU_ZERO(&oneProcessor);
    CPU_SET(sched_getcpu(), &oneProcessor);
    sched_setaffinity(0, sizeof oneProcessor, &oneProcessor);
    return o;
}

AnyProcessor::AnyProcessor() { sched_setaffinity(0, sizeof startProcessors, &startProcessors); }

AnyProcessor::~AnyProcessor() { sched_setaffinity(0, sizeof oneProcessor, &oneProcessor); }

void useOfficeAt(const QString& location) {
    // A message box would wait for a click that never comes: what the program says goes to stderr.
    kit::ui::setMessageSink([](const kit::ui::Message& m) {
        std::fprintf(stderr, "message: %s\n", m.text.toLocal8Bit().constData());
        return true;
    });
    data::useStore();
    kit::formats::useSystemLocale();
    kit::ui::useProgramLook();
    kit::aliases::define(data::kAlias, location);
}

QString useOffice(const QString& dataDir) {
    // A copy of the office, so that nothing the figures do writes to the data set, which other
    // runs share.
    static QTemporaryDir scratch;
    if (!scratch.isValid()) throw std::runtime_error("no temporary folder for a copy of the office");
    copyOffice(dataDir, scratch.path());
    useOfficeAt(scratch.path());
    return scratch.path();
}

void copyOffice(const QString& dataDir, const QString& folder) {
    const QString copy = QDir(folder).filePath(data::kDatabaseFile);
    QFile::remove(copy);
    if (!QFile::copy(QDir(dataDir).filePath(data::kDatabaseFile), copy))
        throw std::runtime_error("cannot copy the office to " + folder.toStdString());
}

bool verbose() {
    static const bool on = qEnvironmentVariableIntValue("TARVELO_BENCH_VERBOSE") > 0;
    return on;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double statusMb(const char* key) {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double peakMb() { return statusMb("VmHWM"); }

void expect(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("check failed: ") + what);
}

}  // namespace bench
