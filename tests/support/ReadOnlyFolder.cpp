/*
 * Makes a folder refuse new files and undoes it, by the immutable flag for root and by permission
 * bits for other users.
 */
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

void makeReadOnly(const QString& dir) {
    if (geteuid() == 0)
        ASSERT_EQ(QProcess::execute(u"chattr"_s, {u"+i"_s, dir}), 0);
    else
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

void makeWritable(const QString& dir) {
    // The flag goes first: permissions of an immutable folder cannot be changed.
    if (geteuid() == 0) QProcess::execute(u"chattr"_s, {u"-i"_s, dir});
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
