#pragma once

#include <QString>
#include <functional>

namespace import {

// The directory in the target where an import builds its database, `.tarvelo-import-XXXXXX`,
// removed with everything in it when the import ends. The import holds a lock on it while it runs;
// one that a killed import left holds no lock, and the next import removes it.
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
};

}  // namespace import
