#pragma once

#include <QString>

// The temporary files a command writes beside its target, `NAME.PID.tmp` and the engine's journals
// of it, that a killed command left: a later command in the same folder removes those whose
// process no longer runs the tool, and says so on standard error.
namespace tool {

// The temporary name of a file this process writes.
QString temporaryName(const QString& path);

void removeLeftovers(const QString& folder);

}  // namespace tool
