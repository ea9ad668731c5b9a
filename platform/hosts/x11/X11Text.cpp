#include "X11Text.h"

#include <algorithm>

#include "hosts/toolkit/TextEncoding.h"

namespace platform::x11 {

TextProperty ToTextProperty(std::wstring_view text) {
    // STRING holds Latin-1 graphic characters, tab and newline only.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return c == L'\t' || c == L'\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
    });
    TextProperty property;
    if (latin1) {
        for (wchar_t c : text) property.bytes += static_cast<char>(static_cast<unsigned char>(c));
        return property;
    }
    // One segment in UTF-8, switched to and back with its escape sequences.
    property.compound = true;
    property.bytes = "\x1b%G" + toolkit::ToUtf8(text) + "\x1b%@";
    return property;
}

}  // namespace platform::x11
