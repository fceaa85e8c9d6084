#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "Interruption.h"

namespace tool {

// The directory in the target where an import or a copy builds its database,
// `.tarvelo-import-XXXXXX`, removed with everything in it when the command ends, also when it is
// interrupted. The command holds a lock on it while it runs; one that a killed command left holds
// no lock, and the next import or copy removes it.
class AsideDirectory {
public:
    // Removes such leftovers of ours from target first, telling noted of each.
    AsideDirectory(const QString& target, const std::function<void(const QString&)>& noted);
    ~AsideDirectory();
    AsideDirectory(const AsideDirectory&) = delete;
    AsideDirectory& operator=(const AsideDirectory&) = delete;

    // Empty when the directory could not be made.
    const QString& path() const { return path_; }

private:
    QString path_;
    int lock_ = -1;
    std::unique_ptr<RemovedOnInterruption> interrupted_;
};

}  // namespace tool
