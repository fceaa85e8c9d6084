#pragma once

#include <QLocale>
#include <QString>
#include <cstdio>

// What every command of the tool shares: its exit statuses and its two kinds of output, results on
// standard output and messages on standard error.
namespace tool {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// Each line goes out at once, so that results and messages keep their order in a pipe or a log.
inline void out(const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
inline void err(const QString& text) {
    std::fflush(stdout);
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
}

// The message of a command line that does not fit, followed by the command's help.
inline int badArguments(const QString& problem, const QString& help) {
    err(QStringLiteral("tarvelo-db: ") + problem);
    err(help);
    return kBadArguments;
}

// The line that ends a long command's report: how long it took, in tenths of a second.
inline QString timeTaken(qint64 ms) {
    return QStringLiteral("Время: %1 с").arg(QLocale(QLocale::Russian).toString(ms / 1000.0, 'f', 1));
}

}  // namespace tool
