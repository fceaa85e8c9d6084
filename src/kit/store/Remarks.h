#pragma once

#include <QString>
#include <QStringList>

// What the store tells the clerk about an operation that went through all the same: a post whose
// answer was lost with the server's connection, found written once the connection was made again.
// The windows show them when the operation is over.
namespace kit::remarks {

void add(const QString& text);
// The remarks made since last taken, in their order.
QStringList take();

}  // namespace kit::remarks
