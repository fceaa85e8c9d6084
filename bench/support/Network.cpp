/*
 * Holds the relay that the figures' clients reach the office server through, and turns a wanted
 * round trip into its delay. Setting one also measures it, and keys() repeats that stored pair
 * without measuring again. The measure's statements cross the same relay, so a figure's own
 * flights need resetCounts() after setRoundTrip().
 */
#include "support/Network.h"

#include <libpq-fe.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "PgRelay.h"
#include "support/BenchSupport.h"
#include "support/OfficeServer.h"

using namespace Qt::StringLiterals;

namespace bench {

Network::Network(const OfficeServer& server) {
    const AnyProcessor anywhere;  // the relay's thread, made now, keeps it
    relay_ = std::make_unique<PgRelay>(server.socketPath());
    uri_ = server.uriThrough(*relay_);
}

Network::~Network() = default;

QList<double> Network::roundTrips() {
    const QString listed = qEnvironmentVariable("TARVELO_BENCH_RTT", u"0,1,10"_s);
    QList<double> out;
    // Empty items are skipped, so "1,,10" gives 1 and 10; a variable set but empty gives an empty
    // list, as the default serves only an unset one.
    for (const QString& item : listed.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double ms = item.trimmed().toDouble(&ok);
        if (!ok || ms < 0) throw std::runtime_error("TARVELO_BENCH_RTT wants milliseconds, comma-separated");
        out.append(ms);
    }
    return out;
}

void Network::setRoundTrip(double ms) {
    roundTripMs_ = ms;
    // Half the trip each way, in microseconds: 1 ms gives 500.
    relay_->setDelay(std::chrono::microseconds(qint64(ms * 500)));
    measuredMs_ = measuredMs();
}

double Network::measuredMs() const {
    pg_conn* c = PQconnectdb(uri_.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        // Copied first, since PQfinish frees the message.
        const std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("the network's measure cannot connect: " + why);
    }
    // Connecting stays outside the clock.
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const auto t = Clock::now();
        PQclear(PQexec(c, ""));
        times.push_back(msSince(t));
    }
    PQfinish(c);
    return median(times);
}

QString Network::uri() const { return uri_; }

void Network::resetCounts() { relay_->resetCounts(); }

int Network::flights() const { return relay_->counts().flights; }

QString Network::keys() const {
    return u"rtt_ms=%1 measured_rtt_ms=%2"_s.arg(roundTripMs_).arg(measuredMs_, 0, 'f', 2);
}

}  // namespace bench
