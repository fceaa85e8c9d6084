#include "kit/store/sqlite/DataVersion.h"

#include <QTimer>
#include <chrono>

#include "kit/store/DatabaseError.h"
#include "kit/store/sqlite/SqliteStatement.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kit::sqlite {

namespace {

// Another program's commit shows within this and a frame; a look costs a few microseconds of it.
constexpr auto kLookEvery = 200ms;

}  // namespace

DataVersion::DataVersion() = default;

DataVersion::~DataVersion() = default;

void DataVersion::look(sqlite3* handle) {
    if (!statement_) statement_ = std::make_unique<SqliteStatement>(handle, u"PRAGMA data_version"_s);
    const qint64 now = statement_->step() ? statement_->value(0).toLongLong() : 0;
    statement_->reset();
    if (std::exchange(last_, now) != now) moved_ = true;
}

bool DataVersion::takeMoved(sqlite3* handle) {
    look(handle);
    return std::exchange(moved_, false);
}

// The handle is read through the reference at each look: the connection may have opened its file
// again since.
void DataVersion::watch(sqlite3* const& handle, std::function<void()> moved) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kLookEvery);
    QObject::connect(timer_.get(), &QTimer::timeout, [this, &handle, moved = std::move(moved)] {
        if (!handle) return;
        const bool before = moved_;
        try {
            look(handle);
        } catch (const DatabaseError&) {
            return;  // the next look of the caller's says why
        }
        if (moved_ && !before) moved();
    });
    timer_->start();
}

void DataVersion::forget() { statement_.reset(); }

}  // namespace kit::sqlite
