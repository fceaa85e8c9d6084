#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

// The POSIX locks a process holds on a file, as the kernel lists them ("POSIX ADVISORY READ …"),
// in order. They are read from the process's descriptors of the file (/proc/PID/fdinfo lists the
// locks taken through each), every list made by the kernel in one step: /proc/locks is read a page
// at a time while other processes take and drop locks, so a line of it may show twice or not at all. The file is only
// looked at by its inode, never opened: closing a descriptor of it would drop the locks looked for.
QStringList locksHeld(pid_t process, const QString& path);

// The read locks a connection of the engine holds while it is open in its log mode: on the data
// file and on the log's index. Empty when it holds them; else what is missing, with what is held.
QString missingEngineLocks(pid_t process, const QString& dataFile);
