#pragma once

#include <QString>
#include <memory>

class PgCluster;
class PgRelay;

namespace bench {

// The large office on a PostgreSQL server of the benchmark's own, on a Unix socket only. The
// server's cluster with the office loaded by `tarvelo-db copy` is kept beside the data set, in
// DIR-server/, and made again when the data set or the server's schema changes; a run starts it
// and works on a copy of the office (CREATE DATABASE … TEMPLATE), so that the kept one stays as
// made. The server runs on any processor, as another machine's would, not on the figures' one.
class OfficeServer {
public:
    // dataDir: made by tarvelo-bench-data; tarveloDb: the tool that loads the office.
    OfficeServer(const QString& dataDir, const QString& tarveloDb);
    // Drops the copy and stops the server.
    ~OfficeServer();
    OfficeServer(const OfficeServer&) = delete;
    OfficeServer& operator=(const OfficeServer&) = delete;

    // The address of the copy the figures work on.
    QString uri() const;
    // The server's socket, and the copy's address through a relay joined to it, which stands for
    // the network between a clerk's PC and the server.
    QString socketPath() const;
    QString uriThrough(const PgRelay& relay) const;

private:
    void load(const QString& dataDir, const QString& tarveloDb);

    QString socketDir_;
    std::unique_ptr<PgCluster> cluster_;
};

}  // namespace bench
