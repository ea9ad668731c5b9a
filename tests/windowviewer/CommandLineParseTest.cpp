// Parsing the command line; built for Windows as well, where arguments are
// UTF-16.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

struct ParseCase {
    std::vector<std::wstring> arguments;
    bool runs;
    INT singleOutput;
};

TEST(CommandLineTest, ParseCommandLine) {
    const ParseCase cases[] = {
        {{}, true, -1},
        {{L"/output", L"all"}, true, -1},
        {{L"-OUTPUT", L"All"}, true, -1},
        {{L"/OuTpUt", L"aLL"}, true, -1},
        {{L"/output", L"1"}, true, 1},
        {{L"-output", L"0"}, true, 0},
        {{L"/output", L"1", L"extra", L"/?"}, true, 1},
        {{L"/output", L"  12"}, true, 12},
        {{L"/output", L"+4"}, true, 4},
        {{L"/output", L"-3"}, true, -3},
        {{L"/output", L"$1F"}, true, 31},
        {{L"/output", L"0x10"}, true, 16},
        {{L"/output", L"X0a"}, true, 10},
        {{L"/output", L"-$10"}, true, -16},
        {{L"/output", L"2147483647"}, true, INT_MAX},
        {{L"/output", L"-2147483648"}, true, INT_MIN},
        // Anything that is no signed 32-bit number selects all outputs.
        {{L"/output", L"x"}, true, -1},
        {{L"/output", L"abc"}, true, -1},
        {{L"/output", L""}, true, -1},
        {{L"/output", L"   "}, true, -1},
        {{L"/output", L"7 "}, true, -1},
        {{L"/output", L"1.5"}, true, -1},
        {{L"/output", L"--1"}, true, -1},
        {{L"/output", L"2147483648"}, true, -1},
        {{L"/output", L"-2147483649"}, true, -1},
        {{L"/output", L"0x100000000"}, true, -1},
        {{L"/output", L"99999999999999999999999999999999"}, true, -1},
        {{L"/output", L"\u0661"}, true, -1},  // a digit, but not an ASCII one
        // The usage box.
        {{L"/output"}, false, -1},
        {{L"-output"}, false, -1},
        {{L"/?"}, false, -1},
        {{L"output", L"1"}, false, -1},
        {{L"/outputs", L"1"}, false, -1},
        {{L"--output", L"1"}, false, -1},
        {{L"all"}, false, -1},
        {{L""}, false, -1},
    };
    for (const ParseCase& c : cases) {
        std::wstring joined;
        for (const auto& argument : c.arguments) joined += L"[" + argument + L"]";
        SCOPED_TRACE(testing::Message() << "arguments " << joined);
        SingleOutput = 5;
        EXPECT_EQ(ParseCommandLine(c.arguments), c.runs);
        EXPECT_EQ(SingleOutput, c.singleOutput);
    }
}

}  // namespace
