#pragma once

#include <QString>

namespace kit {

// Why the system refused a read or a write (an errno), in the clerk's words: "нет места на диске".
QString systemCause(int errorNumber);

}  // namespace kit
