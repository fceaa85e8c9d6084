// Posts suppliers through the kit's table cursor, one after another, until it is killed: after each
// post returns it prints the supplier's number, so that whoever kills it knows what was acknowledged.
// Usage: durability-poster FIRST (the engine configuration from TARVELO_ENGINE_CONFIG).

#include <QCoreApplication>
#include <cstdio>

#include "data/Store.h"
#include "kit/store/DatabaseError.h"
#include "kit/store/TableCursor.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    data::useStore();
    try {
        kit::TableCursor post(nullptr, u"postavshik.DB"_s, data::kAlias);
        post.open();
        for (long long pid = std::atoll(argv[1]);; ++pid) {
            post.append();
            post.fieldByName(u"PID"_s).setValue(double(pid));
            post.fieldByName(u"PName1"_s).setValue(u"Поставщик %1"_s.arg(pid));
            post.post();
            std::printf("%lld\n", pid);
            std::fflush(stdout);
        }
    } catch (const kit::DatabaseError& e) {
        std::fprintf(stderr, "durability-poster: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
}
