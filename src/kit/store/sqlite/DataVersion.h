#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class QTimer;
struct sqlite3;

namespace kit::sqlite {

class SqliteStatement;

// The file's data version, which moves with every commit another connection makes to it. A look
// costs microseconds and reads nothing of the file, so while the program waits for the clerk it is
// looked at every so often, and what moved is told at once.
class DataVersion {
public:
    DataVersion();
    ~DataVersion();
    DataVersion(const DataVersion&) = delete;
    DataVersion& operator=(const DataVersion&) = delete;

    // Whether it moved since this was last asked (the first time: yes). Throws DatabaseError when
    // the engine cannot say.
    bool takeMoved(sqlite3* handle);
    // From now on it is looked at on the event loop's timer; `moved` hears when it moved.
    void watch(sqlite3* const& handle, std::function<void()> moved);
    // The handle is closing: its statement goes with it.
    void forget();

private:
    void look(sqlite3* handle);

    std::unique_ptr<SqliteStatement> statement_;
    qint64 last_ = -1;
    bool moved_ = false;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace kit::sqlite
