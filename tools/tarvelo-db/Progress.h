#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace kit {
class Database;
}

// How far a long command has come, on standard error so that it never mixes with what the command
// writes to standard output. On a terminal that can clear a line it is one line redrawn in place,
// at most ten times a second; elsewhere (a log, a pipe, TERM=dumb) plain lines: the first step, the last, and between
// them a new tenth of the work at most once a second, so a log stays short. The step with done equal to total ends the
// label's line, and later steps of it show nothing.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Total may grow as the work does (a file written while it is copied).
    void show(const QString& label, qint64 done, qint64 total);
    // Takes a drawn line away so that other text can be written; the next step draws it again.
    void clear();

private:
    void write(const QString& text);

    bool terminal_;
    bool drawn_ = false;  // a terminal line is up and not ended
    QString label_;
    int tenthShown_ = -1;  // the last tenth written as a plain line
    bool ended_ = false;   // the label's last step was shown
    QElapsedTimer sinceDrawn_;
};

// The rows of a table, as the total of its progress: the ledger's count costs nothing, and a table
// the ledger does not keep is counted.
qint64 progressTotal(kit::Database& db, const QString& table);
