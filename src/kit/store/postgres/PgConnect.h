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

// A session to the database at the address, named so on the server, made without blocking: the
// wait is a ServerWait that the clerk may end. Throws DatabaseError in the clerk's words: the server
// unreachable or silent, the login refused, no such database.
pg_conn* openSession(const QString& uri, const QString& applicationName);

}  // namespace kit::postgres
