/*
 * Builds the function a child process runs to mount a small tmpfs over a folder, in its own mount
 * namespace.
 */
#include "support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>

std::function<void()> onASmallDisk(const QString& folder, const QString& size) {
    const QByteArray path = QFile::encodeName(folder), options = "size=" + size.toLatin1();
    // Between fork and exec only system calls are made.
    return [path, options] {
        // Without MS_PRIVATE, a shared mount would pass the new one on outside.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tarvelo-small-disk", path.constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(kNoSmallDisk);
    };
}
