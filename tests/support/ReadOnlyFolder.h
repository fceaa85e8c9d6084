#pragma once

#include <QString>

// A folder that refuses new files, for root as well (who ignores the permission bits: the folder
// is made immutable instead), as read-only storage does; and writable again.
void makeReadOnly(const QString& dir);
void makeWritable(const QString& dir);
