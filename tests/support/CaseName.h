#pragma once

#include <cctype>
#include <string>

// A test case's name from a description in words ("a self-linked chain" → "ASelfLinkedChain"):
// GoogleTest takes letters and digits only.
inline std::string caseNameOf(const char* words) {
    std::string name;
    bool upper = true;
    for (const char* p = words; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}
