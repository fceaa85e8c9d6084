#pragma once

#include <QList>
#include <QString>
#include <memory>

class PgRelay;

namespace bench {

class OfficeServer;

// The network between the figures and the office server: the tests' relay on the loopback, which
// delays each direction by half a round trip and counts the round trips its clients waited for
// (their flights). Our program and the plain libpq reference go through the same relay. It runs on
// any processor, as the network's hops would.
class Network {
public:
    explicit Network(const OfficeServer& server);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The round trips the figures run at, in milliseconds: 0 (the relay without delay, the
    // loopback's own), 1 and 10, or those TARVELO_BENCH_RTT lists (comma-separated).
    static QList<double> roundTrips();

    void setRoundTrip(double ms);
    double roundTrip() const { return roundTripMs_; }
    // The round trip a plain libpq client waits for now, measured as the median of empty statements.
    double measuredMs() const;

    // The office's copy through the relay, as the clerk's role.
    QString uri() const;

    void resetCounts();
    int flights() const;

    // The line's keys that say which network: "rtt_ms=1 measured_rtt_ms=1.07".
    QString keys() const;

private:
    std::unique_ptr<PgRelay> relay_;
    QString uri_;
    double roundTripMs_ = 0;
    double measuredMs_ = 0;
};

}  // namespace bench
