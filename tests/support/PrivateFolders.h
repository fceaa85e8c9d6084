#pragma once

#include <QTemporaryDir>

// A home and XDG folders of the test process's own, gone when it ends: whatever a test or a program
// it starts writes there (Qt's file-dialog history, an engine configuration, caches) never lands in
// the user's folders, also when a test program is run by hand. Made first thing in main, before Qt
// reads any of them.
class PrivateFolders {
public:
    PrivateFolders();

private:
    QTemporaryDir root_;
};
