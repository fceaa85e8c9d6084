#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

// What every benchmark program shares: its command line, the large office it runs on, and the
// arithmetic of its figures. A program prints one line per figure: NAME key=value …
namespace bench {

using Clock = std::chrono::steady_clock;

struct Options {
    QString dataDir;  // a data directory made by tarvelo-bench-data
    int reps = 0;     // 0: the benchmark's own number of repetitions
    QStringList names;
};

// Reads [--data DIR] [--reps N] [--list] [NAME…] (DIR defaults to $TARVELO_BENCH_DATA); --list prints
// the known names and exits. No names: all of them, in their order. Sets the environment the
// program then needs: its own engine configuration in a temporary folder, and the offscreen
// platform; and keeps the program, and what it starts, on the processor it started on.
Options parseOptions(int argc, char** argv, const char* program, const QStringList& known);

// While one is held, what the program starts may run on any processor it could at its start: a
// server of its own stands for another machine, which does not share the figures' processor.
class AnyProcessor {
public:
    AnyProcessor();
    ~AnyProcessor();
    AnyProcessor(const AnyProcessor&) = delete;
    AnyProcessor& operator=(const AnyProcessor&) = delete;
};

// After the application object exists: the store set up with the program's alias naming the office
// at a location (a data directory, a server's address), the program's locale and fonts, and
// messages printed to stderr instead of boxes.
void useOfficeAt(const QString& location);
// The same over a copy of the office in a temporary folder; returns the folder.
QString useOffice(const QString& dataDir);
// Copies the office's data file from a data directory into a folder, over a copy already there;
// throws std::runtime_error when it cannot.
void copyOffice(const QString& dataDir, const QString& folder);

// Set TARVELO_BENCH_VERBOSE=1 to have programs say where their time went, on stderr.
bool verbose();

double msSince(Clock::time_point start);
double median(std::vector<double> values);
// VmHWM (peak) or VmRSS (now) of this process, in MB.
double statusMb(const char* key);
double peakMb();

// Throws when a benchmark's own check of what it did fails.
void expect(bool ok, const char* what);

}  // namespace bench
