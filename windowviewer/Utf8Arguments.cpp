#include "Utf8Arguments.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

void AppendCodePoint(std::wstring& Text, char32_t CodePoint) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Text += static_cast<wchar_t>(0xD800 + (CodePoint >> 10));
            Text += static_cast<wchar_t>(0xDC00 + (CodePoint & 0x3FF));
            return;
        }
    }
    Text += static_cast<wchar_t>(CodePoint);
}

// Decodes one sequence at the start of Bytes; Length is the bytes consumed.
// Overlong forms, surrogates and values past U+10FFFF are malformed.
char32_t DecodeOne(std::string_view Bytes, size_t& Length) {
    const auto Lead = static_cast<uint8_t>(Bytes[0]);
    Length = 1;
    if (Lead < 0x80) return Lead;

    // Lead bytes by the bits under Mask, how many continuation bytes follow,
    // and the smallest code point that needs that many (smaller is overlong).
    struct TSequence {
        uint8_t Mask;
        uint8_t Pattern;
        size_t Continuations;
        char32_t Smallest;
    };
    constexpr TSequence Sequences[] = {{0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
    const TSequence* Sequence = nullptr;
    for (const TSequence& Candidate : Sequences) {
        if ((Lead & Candidate.Mask) == Candidate.Pattern) Sequence = &Candidate;
    }
    if (!Sequence) return ReplacementCharacter;
    const size_t Continuations = Sequence->Continuations;
    char32_t CodePoint = Lead & static_cast<uint8_t>(~Sequence->Mask);
    if (Bytes.size() <= Continuations) return ReplacementCharacter;
    for (size_t i = 1; i <= Continuations; ++i) {
        const auto Byte = static_cast<uint8_t>(Bytes[i]);
        if ((Byte & 0xC0) != 0x80) return ReplacementCharacter;
        CodePoint = (CodePoint << 6) | (Byte & 0x3F);
    }
    if (CodePoint < Sequence->Smallest || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        return ReplacementCharacter;
    Length = Continuations + 1;
    return CodePoint;
}

std::wstring WideFromUtf8(std::string_view Bytes) {
    std::wstring Text;
    Text.reserve(Bytes.size());
    while (!Bytes.empty()) {
        size_t Length = 0;
        AppendCodePoint(Text, DecodeOne(Bytes, Length));
        Bytes.remove_prefix(Length);
    }
    return Text;
}

}  // namespace

std::vector<std::wstring> ArgumentsFromUtf8(int ArgCount, const char* const* Args) {
    std::vector<std::wstring> Arguments;
    for (int i = 1; i < ArgCount && Args; ++i) Arguments.push_back(WideFromUtf8(Args[i] ? Args[i] : ""));
    return Arguments;
}
