#pragma once

#include <QString>

struct pg_conn;

// How a session with the server is opened: the address as given, with the bounds on every wait
// that it does not set itself, while the program goes on answering the clerk.
namespace kit::postgres {

// The bounds an address that sets none gets, and that the server keeps for the session: a server
// that does not answer at all is given up after the connect timeout, and a connection whose other
// end went silent is found dead within the keepalive time.
struct Bounds {
    static constexpr int kConnectSeconds = 5;
    static constexpr int kKeepaliveIdleSeconds = 5, kKeepaliveIntervalSeconds = 2, kKeepaliveCount = 2;
    static constexpr int kUserTimeoutMs = (kKeepaliveIdleSeconds + kKeepaliveIntervalSeconds * kKeepaliveCount) * 1000;
};

// A session made, and what its server does: a standby (a server in recovery) only reads.
struct OpenedSession {
    pg_conn* connection = nullptr;
    bool standby = false;
    // On a standby taken for want of a host that writes: what the address's other hosts said.
    QString notWriting;
};

// A session to the database at the address, named so on the server, made without blocking: the
// wait is a ServerWait that the clerk may end. The address's hosts are tried in their order, each
// within the connect timeout (the library bounds none while it does not block): the first that
// accepts writes takes the session, or, when none does, the first that answered, for reading. An
// address that names its own target_session_attrs gets a host of that kind only, as the library
// would choose it. Throws DatabaseError in the clerk's words: no host reachable or answering, the
// login refused, no such database.
OpenedSession openSession(const QString& uri, const QString& applicationName);

// The host of a session as the address names it, with its port: "server:5432", or a socket's folder.
QString hostOf(const pg_conn* connection);

}  // namespace kit::postgres
