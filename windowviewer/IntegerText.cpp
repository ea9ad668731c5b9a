#include "IntegerText.h"

namespace {

int DigitValue(wchar_t Character, unsigned Base) {
    int Digit = -1;
    if (Character >= L'0' && Character <= L'9') Digit = Character - L'0';
    else if (Character >= L'a' && Character <= L'f') Digit = Character - L'a' + 10;
    else if (Character >= L'A' && Character <= L'F') Digit = Character - L'A' + 10;
    return Digit >= 0 && static_cast<unsigned>(Digit) < Base ? Digit : -1;
}

bool StartsWith(std::wstring_view Text, std::wstring_view Prefix) {
    return Text.substr(0, Prefix.size()) == Prefix;
}

}  // namespace

bool ReadInt32(std::wstring_view Text, int32_t& Value) {
    size_t Start = Text.find_first_not_of(L" \t");
    if (Start == std::wstring_view::npos) return false;
    Text.remove_prefix(Start);

    bool Negative = false;
    if (Text.front() == L'+' || Text.front() == L'-') {
        Negative = Text.front() == L'-';
        Text.remove_prefix(1);
    }

    unsigned Base = 10;
    for (std::wstring_view Prefix : {L"0x", L"0X", L"$", L"x", L"X"}) {
        if (StartsWith(Text, Prefix)) {
            Base = 16;
            Text.remove_prefix(Prefix.size());
            break;
        }
    }
    if (Text.empty()) return false;

    // The magnitude of the most negative value; stopping there keeps the
    // accumulator far from overflow whatever the length of the text.
    constexpr uint64_t Limit = uint64_t{1} << 31;
    uint64_t Magnitude = 0;
    for (wchar_t Character : Text) {
        const int Digit = DigitValue(Character, Base);
        if (Digit < 0) return false;
        Magnitude = Magnitude * Base + static_cast<uint64_t>(Digit);
        if (Magnitude > Limit) return false;
    }
    if (!Negative && Magnitude == Limit) return false;

    Value = Negative ? static_cast<int32_t>(-static_cast<int64_t>(Magnitude)) : static_cast<int32_t>(Magnitude);
    return true;
}
