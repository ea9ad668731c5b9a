// Window titles as the old X text properties.
#include <gtest/gtest.h>

#include "hosts/toolkit/TextEncoding.h"
#include "hosts/x11/X11Text.h"

using platform::toolkit::ToUtf8;
using platform::x11::ToTextProperty;

namespace {

TEST(TextProperty, OldTextPropertiesAreLatin1WherePossibleElseCompoundText) {
    struct Case {
        const wchar_t* text;
        bool compound;
        std::string bytes;
    };
    const Case cases[] = {
        {L"Velmar Skyrift (converted from Halvern sample)", false, "Velmar Skyrift (converted from Halvern sample)"},
        {L"caf\u00e9\ttab", false, "caf\xE9\ttab"},
        {L"\u20ac 5", true, "\x1b%G\xE2\x82\xAC 5\x1b%@"},
        // Control characters have no place in STRING.
        {L"a\x01" L"b", true, "\x1b%Ga\x01" "b\x1b%@"},
        {L"\u0085", true, "\x1b%G\xC2\x85\x1b%@"},
        {L"", false, ""},
    };
    for (const Case& c : cases) {
        const auto property = ToTextProperty(c.text);
        EXPECT_EQ(property.compound, c.compound) << ToUtf8(c.text);
        EXPECT_EQ(property.bytes, c.bytes) << ToUtf8(c.text);
    }
}

}  // namespace
