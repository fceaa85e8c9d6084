#pragma once

#include "support/PlainReads.h"

namespace bench {

// The plain reads with libpq on the office's server database at a URI. A writer's statements are
// prepared once; a reader, opened afresh for a window, sends each with its text.
std::unique_ptr<PlainReads> pgReads(const QByteArray& uri, Access access);

}  // namespace bench
