#pragma once

#include <QList>
#include <QString>

// Bringing an office's Paradox tables into a new database: every value comes across, or a line
// of the report says why not.
namespace import {

struct Options {
    QString source;    // the directory of the .DB files
    QString target;    // where the new database is made
    QString codePage;  // empty: each table's own, from its header
    bool skipBadRows = false;
};

struct TableSummary {
    QString file;
    int read = 0;
    int imported = 0;
    int skipped = 0;
};

struct Result {
    QString failure;  // empty when the database is in place
    QList<TableSummary> tables;
    qint64 ms = 0;
};

class Listener {
public:
    virtual ~Listener() = default;
    // One thing that could not come across, or something pxlib said.
    virtual void reportLine(const QString& line) = 0;
    virtual void progress(const QString& file, int done, int total) = 0;
};

// Reads every source table first and stops before writing if their structure does not fit; then
// fills a database built aside in the target directory, and moves it into place only when
// everything is in. A failure leaves the target without a database.
Result importOffice(const Options& options, Listener& listener);

}  // namespace import
