#pragma once

#include "kit/report/Page.h"

namespace kit::report {

// The pages a preview shows and a printer prints, by number, made when they are asked for.
class Pages {
public:
    virtual ~Pages() = default;
    virtual int count() const = 0;
    // Page 0 .. count() - 1.
    virtual Page page(int n) = 0;
    // Work that can be done ahead, a little at a time; false when there is none left.
    virtual bool workAhead() { return false; }
};

}  // namespace kit::report
