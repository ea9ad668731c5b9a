// Window titles for the old X text properties.
#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// Text for the old text properties (WM_NAME): ISO Latin-1 (type STRING) when
// every character has a place there, else COMPOUND_TEXT holding the UTF-8.
struct TextProperty {
    std::string bytes;
    bool compound = false;
};
TextProperty ToTextProperty(std::wstring_view text);

}  // namespace platform::x11
