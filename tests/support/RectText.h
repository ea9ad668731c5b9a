// A rectangle as text, for failure messages.
#pragma once

#include <string>

#include <windows.h>

namespace duplication_tests {

inline std::string RectText(const RECT& r) {
    // Appended, not "(" + std::string&&: GCC 12 at -O3 warns falsely (restrict) about that form.
    std::string text = "(";
    text += std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
            std::to_string(r.bottom) + ")";
    return text;
}

}  // namespace duplication_tests
