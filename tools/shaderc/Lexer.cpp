#include "Lexer.h"

#include <cctype>
#include <cstdlib>

namespace shaderc {
namespace {

class Lexer {
public:
    explicit Lexer(std::string_view source) : source_(source) {}

    std::vector<Token> Run() {
        std::vector<Token> tokens;
        for (;;) {
            SkipSpaceAndComments();
            Token token;
            token.where = here_;
            if (at_ >= source_.size()) {
                tokens.push_back(token);
                return tokens;
            }
            const char c = source_[at_];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                Identifier(token);
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
                Number(token);
            } else {
                Punctuation(token);
            }
            tokens.push_back(std::move(token));
        }
    }

private:
    char Peek(size_t ahead) const { return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0'; }

    void Advance() {
        if (source_[at_] == '\n') {
            ++here_.line;
            here_.column = 1;
        } else {
            ++here_.column;
        }
        ++at_;
    }

    void SkipSpaceAndComments() {
        while (at_ < source_.size()) {
            const char c = source_[at_];
            if (std::isspace(static_cast<unsigned char>(c))) {
                Advance();
            } else if (c == '/' && Peek(1) == '/') {
                while (at_ < source_.size() && source_[at_] != '\n') Advance();
            } else if (c == '/' && Peek(1) == '*') {
                const SourceLocation start = here_;
                Advance();
                Advance();
                while (at_ < source_.size() && !(source_[at_] == '*' && Peek(1) == '/')) Advance();
                if (at_ >= source_.size()) throw CompileError(start, "unterminated comment");
                Advance();
                Advance();
            } else {
                return;
            }
        }
    }

    void Identifier(Token& token) {
        token.kind = TokenKind::Identifier;
        while (at_ < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[at_])) || source_[at_] == '_')) {
            token.text += source_[at_];
            Advance();
        }
    }

    // Decimal literals with an optional fraction, exponent and f/h suffix.
    void Number(Token& token) {
        token.kind = TokenKind::Number;
        auto digits = [&] {
            while (std::isdigit(static_cast<unsigned char>(Peek(0)))) {
                token.text += source_[at_];
                Advance();
            }
        };
        digits();
        if (Peek(0) == '.') {
            token.text += '.';
            Advance();
            digits();
        }
        if (Peek(0) == 'e' || Peek(0) == 'E') {
            const bool sign = Peek(1) == '+' || Peek(1) == '-';
            if (std::isdigit(static_cast<unsigned char>(Peek(sign ? 2 : 1)))) {
                token.text += source_[at_];
                Advance();
                if (sign) {
                    token.text += source_[at_];
                    Advance();
                }
                digits();
            }
        }
        if (Peek(0) == 'f' || Peek(0) == 'F' || Peek(0) == 'h' || Peek(0) == 'H') Advance();
        if (std::isalnum(static_cast<unsigned char>(Peek(0))) || Peek(0) == '_' || Peek(0) == '.') {
            throw CompileError(token.where, "invalid number '" + token.text + Peek(0) + "'");
        }
        token.number = std::strtod(token.text.c_str(), nullptr);
    }

    void Punctuation(Token& token) {
        struct Spelling {
            const char* text;
            TokenKind kind;
        };
        static constexpr Spelling kSpellings[] = {
            {"+=", TokenKind::PlusAssign}, {"-=", TokenKind::MinusAssign}, {"*=", TokenKind::StarAssign},
            {"/=", TokenKind::SlashAssign}, {"{", TokenKind::LeftBrace},   {"}", TokenKind::RightBrace},
            {"(", TokenKind::LeftParen},   {")", TokenKind::RightParen},   {"<", TokenKind::LeftAngle},
            {">", TokenKind::RightAngle},  {";", TokenKind::Semicolon},    {":", TokenKind::Colon},
            {",", TokenKind::Comma},       {".", TokenKind::Dot},          {"=", TokenKind::Assign},
            {"+", TokenKind::Plus},        {"-", TokenKind::Minus},        {"*", TokenKind::Star},
            {"/", TokenKind::Slash},
        };
        for (const Spelling& spelling : kSpellings) {
            const std::string_view text(spelling.text);
            if (source_.substr(at_, text.size()) == text) {
                token.kind = spelling.kind;
                token.text = text;
                for (size_t i = 0; i < text.size(); ++i) Advance();
                return;
            }
        }
        const char c = source_[at_];
        if (c == '#') throw CompileError(token.where, "preprocessor directives are not supported");
        if (std::isprint(static_cast<unsigned char>(c))) {
            throw CompileError(token.where, std::string("unexpected character '") + c + "'");
        }
        throw CompileError(token.where, "unexpected character");
    }

    std::string_view source_;
    size_t at_ = 0;
    SourceLocation here_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view source) { return Lexer(source).Run(); }

std::string Describe(const Token& token) {
    if (token.kind == TokenKind::End) return "end of file";
    return "'" + token.text + "'";
}

}  // namespace shaderc
