#pragma once

#include <QString>
#include <functional>

// What a child process does before it runs (QProcess::setChildProcessModifier): in a mount namespace
// of its own, a file system of the size given ("16k") covers the folder, so that the child finds the
// disk there full and nothing outside sees it. The child ends with kNoSmallDisk when that cannot be
// done (no right to mount).
inline constexpr int kNoSmallDisk = 125;
std::function<void()> onASmallDisk(const QString& folder, const QString& size);
