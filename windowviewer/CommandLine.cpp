#include "CommandLine.h"

#include <cwctype>
#include <string_view>

#include "CommonUnit.h"
#include "IntegerText.h"

INT SingleOutput = -1;

namespace {

// Case-insensitive by the current locale's rules.
bool SameKeyword(std::wstring_view Argument, std::wstring_view Keyword) {
    if (Argument.size() != Keyword.size()) return false;
    for (size_t i = 0; i < Argument.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(Argument[i])) != std::towlower(static_cast<wint_t>(Keyword[i])))
            return false;
    }
    return true;
}

// Its line ends are the box's, "\n\r".
constexpr wchar_t kUsageText[] = L"The following optional parameters can be used -\n\n"
                                 L"  /output [all | n]"
                                 L"\t\tto duplicate all outputs or the nth output\n\r"
                                 L" /?\t\t\tto display this help section\n\r";

}  // namespace

bool ParseCommandLine(const std::vector<std::wstring>& Arguments) {
    SingleOutput = -1;
    if (Arguments.empty()) return true;
    if (!SameKeyword(Arguments[0], L"-output") && !SameKeyword(Arguments[0], L"/output")) return false;
    if (Arguments.size() < 2) return false;
    if (SameKeyword(Arguments[1], L"all")) return true;
    // Text that is no 32-bit number selects all outputs.
    int32_t Output = 0;
    SingleOutput = ReadInt32(Arguments[1], Output) ? Output : -1;
    return true;
}

void ShowUsage() { ShowErrorMessage(kUsageText, L"Proper usage", 0); }

void PrintUsage(std::FILE* stream) {
    // The text is ASCII; a terminal or a log wants plain line feeds.
    std::string Lines;
    for (const wchar_t Character : std::wstring_view(kUsageText)) {
        if (Character != L'\r') Lines += static_cast<char>(Character);
    }
    std::fwrite(Lines.data(), 1, Lines.size(), stream);
}
