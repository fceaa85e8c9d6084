#pragma once

#include <QString>
#include <QStringList>

namespace kit::heldfiles {

// The files the engine's connections in this process hold open: a data file and the journals
// kept beside it. Closing any descriptor of such a file drops every lock the process holds on it,
// and writing one over loses the data, so nothing else in the process may open one.
void hold(const QStringList& files);
void release(const QStringList& files);

// Whether a path names a held file, under its own name or another (a link); looks without opening
// anything.
bool isHeld(const QString& path);

// Why such a path is refused, to follow "file …: ".
inline const QString kWhyRefused = QStringLiteral("это файл базы данных, с которой работает программа");

}  // namespace kit::heldfiles
