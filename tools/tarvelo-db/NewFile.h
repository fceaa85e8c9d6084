#pragma once

#include <QString>
#include <memory>

#include "Interruption.h"

// A file the tool writes whole, a backup or an export: it is made under a temporary name beside
// its own and moved there only when it is complete, never over a file that is there already, nor
// under a name the engine would take for a database's journal. An interrupted command removes it;
// one a killed command left is removed by the next (see Leftovers.h).
class NewFile {
public:
    // Throws std::runtime_error, saying why, when the name is taken, its folder is missing, or it
    // is a journal's name or has journals beside it.
    explicit NewFile(const QString& path);
    // Without moveIn the temporary file goes, with the engine's journals beside it.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const QString& path() const { return path_; }
    const QString& temporaryPath() const { return temporary_; }
    // Gives the finished file its name, on disk when it returns. Throws std::runtime_error when
    // the name was taken meanwhile or the move failed; the temporary file then goes.
    void moveIn();

private:
    QString path_;
    QString temporary_;
    bool moved_ = false;
    std::unique_ptr<tool::RemovedOnInterruption> interrupted_;
};

// Moves a finished file to its name, never over another file, and puts the move on disk. Returns
// why it failed, in the system's words; empty when the file is there.
QString moveNoReplace(const QString& from, const QString& to);

// A rename is on disk only when its folder is.
void syncFolder(const QString& folder);
