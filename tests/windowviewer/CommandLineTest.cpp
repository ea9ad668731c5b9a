// The usage box, its text for a terminal, and the conversion of a UTF-8 argv.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "LoopFixture.h"
#include "Utf8Arguments.h"

namespace {

class UsageTest : public LoopFixture, public testing::WithParamInterface<std::vector<std::wstring>> {};

TEST_P(UsageTest, ShowsTheUsageBoxAndNoWindow) {
    EXPECT_EQ(Run(GetParam()), 0);

    const auto boxes = host->MessageBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Proper usage");
    EXPECT_EQ(boxes[0].type, static_cast<uint32_t>(MB_OK));
    EXPECT_EQ(boxes[0].text,
              L"The following optional parameters can be used -\n\n  /output [all | n]\t\tto duplicate all outputs "
              L"or the nth output\n\r /?\t\t\tto display this help section\n\r");
    EXPECT_TRUE(host->Windows().Live().empty());
    EXPECT_TRUE(script.Journal().empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageTest,
                         testing::Values(std::vector<std::wstring>{L"/?"}, std::vector<std::wstring>{L"/output"},
                                         std::vector<std::wstring>{L"-x", L"1"}));

// What the program prints when no desktop can show the box: the box's text
// with plain line ends.
TEST(UsageLinesTest, AreTheBoxTextWithoutCarriageReturns) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    PrintUsage(stream);
    std::rewind(stream);
    std::string printed;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) printed += static_cast<char>(c);
    std::fclose(stream);
    EXPECT_EQ(printed,
              "The following optional parameters can be used -\n\n  /output [all | n]\t\tto duplicate all outputs or "
              "the nth output\n /?\t\t\tto display this help section\n");
}

TEST(Utf8ArgumentsTest, DecodesEveryArgumentAfterTheProgramName) {
    const struct {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"/output", L"/output"},
        {"", L""},
        {"\xC3\xB6", L"\u00F6"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        // Each malformed byte becomes U+FFFD.
        {"\x80", L"\uFFFD"},
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\xC3", L"\uFFFD"},
        {"\xE2\x82", L"\uFFFD\uFFFD"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bytes of " << testing::PrintToString(std::string(c.utf8)));
        const char* argv[] = {"WindowViewer", c.utf8};
        EXPECT_EQ(ArgumentsFromUtf8(2, argv), std::vector<std::wstring>{c.wide});
    }

    const char* argv[] = {"WindowViewer", "/output", "2", nullptr};
    EXPECT_EQ(ArgumentsFromUtf8(3, argv), (std::vector<std::wstring>{L"/output", L"2"}));
    EXPECT_TRUE(ArgumentsFromUtf8(1, argv).empty());
    EXPECT_TRUE(ArgumentsFromUtf8(0, nullptr).empty());
}

}  // namespace
