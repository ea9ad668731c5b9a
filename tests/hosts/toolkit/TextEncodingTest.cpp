// Wide strings to and from UTF-8 and Latin-1, and the text a message box is
// given.
#include <gtest/gtest.h>

#include "hosts/toolkit/TextEncoding.h"

using platform::toolkit::FromUtf8;
using platform::toolkit::ToLatin1;
using platform::toolkit::ToUtf8;
using platform::toolkit::WithLineFeeds;

namespace {

TEST(TextEncoding, RoundTripsEveryPlane) {
    const std::wstring text = L"Error \u00e9\u20ac\U0001F600";
    EXPECT_EQ(ToUtf8(text), "Error \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(TextEncoding, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(FromUtf8("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(FromUtf8("\xC3"), L"\uFFFD");          // cut short
    EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

// One replacement for each longest start of a sequence that could have been
// valid, never one for each byte of it.
TEST(TextEncoding, EachBrokenSequenceIsOneReplacement) {
    struct Case {
        const char* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {"f\xC3\xBCr \xE2\x80\x9EVelmar\xE2\x80\x9C", L"f\u00fcr \u201eVelmar\u201c"},
        {"a\xE2\x82" "b", L"a\uFFFDb"},                 // three-byte sequence cut after two
        {"\xF0\x9F\x98", L"\uFFFD"},                    // four-byte sequence cut at the end
        {"\xF0\x9F\x98" "\xF0\x9F\x98\x80", L"\uFFFD\U0001F600"},
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},       // overlong: E0 takes no 80
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},       // a surrogate: ED takes no A0
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80\xBF", L"\uFFFD\uFFFD"},                  // lone continuation bytes
        {"\xF5\xC1", L"\uFFFD\uFFFD"},                  // bytes that start nothing
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         L"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},  // the Unicode standard's own example
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FromUtf8(c.in), c.out);
    }
}

TEST(TextEncoding, EveryKindOfLineBreakBecomesOneLineFeed) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"a\nb", L"a\nb"},           {L"a\r\nb", L"a\nb"},       {L"a\n\rb", L"a\nb"},
        {L"a\rb", L"a\nb"},           {L"a\n\nb", L"a\n\nb"},     {L"a\n\r\nb", L"a\n\nb"},
        {L"a\r\n\r\nb", L"a\n\nb"}, {L"\tend\n\r", L"\tend\n"}, {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(WithLineFeeds(c.in), c.out) << ToUtf8(c.in);
    // The usage text as the window viewer writes it.
    EXPECT_EQ(WithLineFeeds(L"-\n\n  /output [all | n]\t\tto duplicate\n\r /?\t\t\tto display\n\r"),
              L"-\n\n  /output [all | n]\t\tto duplicate\n /?\t\t\tto display\n");
}

TEST(TextEncoding, Latin1KeepsItsOwnCharactersOnly) {
    EXPECT_EQ(ToLatin1(L"caf\u00e9 \u20ac"), "caf\xE9 ?");
}

}  // namespace
