#pragma once

#include <QString>
#include <optional>

// Which server of an address a session reaches and what it is there, for the administrator.
namespace kit::postgres {

struct Standing {
    QString host;  // as the address names it, with its port
    bool standby = false;
    // Of a standby: the bytes of the primary's log received and not yet replayed, and how long ago
    // the last transaction replayed was committed on the primary (none replayed yet: none).
    qint64 unreplayedBytes = 0;
    std::optional<double> replayedSecondsAgo;
};

// A session made as the program makes it (the host that writes first, else a standby), asked and
// closed. Throws DatabaseError in the clerk's words when no host takes it.
Standing standingOf(const QString& uri, const QString& applicationName);

}  // namespace kit::postgres
