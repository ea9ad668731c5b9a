// Splits HLSL source into tokens, skipping white space and comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace shaderc {

enum class TokenKind {
    Identifier,
    Number,
    LeftBrace,
    RightBrace,
    LeftParen,
    RightParen,
    LeftAngle,
    RightAngle,
    Semicolon,
    Colon,
    Comma,
    Dot,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    Plus,
    Minus,
    Star,
    Slash,
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    double number = 0.0;
    SourceLocation where;
};

// Throws CompileError for characters outside the language subset.
std::vector<Token> Tokenize(std::string_view source);

std::string Describe(const Token& token);

}  // namespace shaderc
