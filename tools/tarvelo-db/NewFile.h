#pragma once

#include <QString>

// A file the tool writes whole, a backup or an export: it is made under a temporary name beside
// its own and moved there only when it is complete, never over a file that is there already.
class NewFile {
public:
    // Throws std::runtime_error, saying why, when the name is taken or its folder is missing.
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
};

// A rename is on disk only when its folder is.
void syncFolder(const QString& folder);
