#include "Parser.h"

#include <algorithm>
#include <cctype>

#include "Lexer.h"

namespace shaderc {
namespace {

// Words that are HLSL but outside what this compiler handles, with the
// message the user gets for them.
constexpr std::string_view kUnsupportedKeywords[] = {
    "if",     "else",    "for",       "while",   "do",      "switch", "case",    "default",  "break",
    "continue", "discard", "cbuffer", "tbuffer", "static", "const",  "uniform", "extern",   "out",
    "inout",  "typedef", "namespace", "class",   "interface", "groupshared", "precise", "volatile",
    "linear", "centroid", "nointerpolation", "noperspective", "row_major", "column_major",
};
constexpr std::string_view kUnsupportedTypes[] = {
    "bool",   "int",     "uint",      "dword",   "half",    "double", "min16float", "min10float", "min16int",
    "min12int", "min16uint", "vector", "matrix", "string",  "void",   "Texture1D", "Texture1DArray",
    "Texture2DArray", "Texture2DMS", "Texture2DMSArray", "Texture3D", "TextureCube", "TextureCubeArray",
    "Buffer", "SamplerComparisonState", "sampler", "sampler2D", "texture",
};

bool Contains(const std::string_view* begin, const std::string_view* end, const std::string& word) {
    return std::find(begin, end, word) != end;
}

class Parser {
public:
    explicit Parser(std::string_view source) : tokens_(Tokenize(source)) {}

    TranslationUnit Run() {
        while (Peek().kind != TokenKind::End) TopLevel();
        return std::move(unit_);
    }

private:
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
    const Token& Take() {
        const Token& token = tokens_[at_];
        if (at_ + 1 < tokens_.size()) ++at_;
        return token;
    }
    bool Accept(TokenKind kind) {
        if (Peek().kind != kind) return false;
        Take();
        return true;
    }
    const Token& Expect(TokenKind kind, const char* what) {
        if (Peek().kind != kind) Fail(Peek(), std::string("expected ") + what + ", found " + Describe(Peek()));
        return Take();
    }
    [[noreturn]] static void Fail(const Token& token, const std::string& message) {
        throw CompileError(token.where, message);
    }
    bool IsWord(const char* word, size_t ahead = 0) const {
        return Peek(ahead).kind == TokenKind::Identifier && Peek(ahead).text == word;
    }

    void RejectUnsupported(const Token& token) const {
        if (token.kind != TokenKind::Identifier) return;
        if (Contains(std::begin(kUnsupportedKeywords), std::end(kUnsupportedKeywords), token.text)) {
            Fail(token, "'" + token.text + "' is not supported");
        }
        if (Contains(std::begin(kUnsupportedTypes), std::end(kUnsupportedTypes), token.text) ||
            (token.text.rfind("float", 0) == 0 && token.text.find('x') != std::string::npos)) {
            Fail(token, "type '" + token.text + "' is not supported");
        }
    }

    const StructDecl* FindStruct(const std::string& name) const {
        for (const auto& s : unit_.structs) {
            if (s->name == name) return s.get();
        }
        return nullptr;
    }

    // Value types: float, float1 to float4 and declared structs.
    bool IsValueType(size_t ahead = 0) const {
        const Token& token = Peek(ahead);
        if (token.kind != TokenKind::Identifier) return false;
        const std::string& t = token.text;
        return t == "float" || (t.size() == 6 && t.rfind("float", 0) == 0 && t[5] >= '1' && t[5] <= '4') ||
               FindStruct(t) != nullptr;
    }

    Type ValueType() {
        RejectUnsupported(Peek());
        if (!IsValueType()) Fail(Peek(), "expected a type, found " + Describe(Peek()));
        const Token& token = Take();
        if (token.text == "float") return Type::Float(1);
        if (token.text.rfind("float", 0) == 0 && token.text.size() == 6) return Type::Float(token.text[5] - '0');
        return Type{TypeKind::Struct, 0, FindStruct(token.text)};
    }

    std::string Name(const char* what) {
        RejectUnsupported(Peek());
        return Expect(TokenKind::Identifier, what).text;
    }

    Semantic SemanticAfterColon() {
        const Token& token = Expect(TokenKind::Identifier, "a semantic");
        Semantic semantic;
        semantic.present = true;
        semantic.where = token.where;
        size_t digits = token.text.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(token.text[digits - 1]))) --digits;
        semantic.name = token.text.substr(0, digits);
        if (digits < token.text.size()) {
            const std::string index = token.text.substr(digits);
            if (index.size() > 2) Fail(token, "semantic index of '" + token.text + "' is too large");
            semantic.index = unsigned(std::stoul(index));
        }
        return semantic;
    }

    void TopLevel() {
        const Token& first = Peek();
        if (IsWord("struct")) return Struct();
        if (IsWord("Texture2D") || IsWord("SamplerState")) return Resource();
        if (first.kind == TokenKind::Semicolon) {
            Take();
            return;
        }
        RejectUnsupported(first);
        if (!IsValueType()) Fail(first, "expected a declaration, found " + Describe(first));
        if (Peek(2).kind != TokenKind::LeftParen) {
            Fail(first, "global variables other than Texture2D and SamplerState are not supported");
        }
        Function();
    }

    void Struct() {
        auto decl = std::make_unique<StructDecl>();
        decl->where = Take().where;
        const Token& nameToken = Peek();
        decl->name = Name("a struct name");
        if (FindStruct(decl->name) != nullptr) Fail(nameToken, "struct '" + decl->name + "' is defined twice");
        Expect(TokenKind::LeftBrace, "'{'");
        while (!Accept(TokenKind::RightBrace)) {
            Field field;
            field.where = Peek().where;
            field.type = ValueType();
            if (field.type.kind == TypeKind::Struct) Fail(tokens_[at_ - 1], "nested structs are not supported");
            field.name = Name("a field name");
            if (Accept(TokenKind::Colon)) field.semantic = SemanticAfterColon();
            Expect(TokenKind::Semicolon, "';'");
            for (const Field& other : decl->fields) {
                if (other.name == field.name) {
                    throw CompileError(field.where, "field '" + field.name + "' is declared twice");
                }
            }
            field.offset = decl->width;
            decl->width += field.type.components;
            decl->fields.push_back(std::move(field));
        }
        Expect(TokenKind::Semicolon, "';' after the struct");
        unit_.structs.push_back(std::move(decl));
    }

    void Resource() {
        auto resource = std::make_unique<GlobalResource>();
        resource->where = Peek().where;
        const bool texture = Take().text == "Texture2D";
        resource->type.kind = texture ? TypeKind::Texture2D : TypeKind::Sampler;
        if (texture && Accept(TokenKind::LeftAngle)) {
            if (!IsWord("float4")) Fail(Peek(), "only Texture2D<float4> is supported");
            Take();
            Expect(TokenKind::RightAngle, "'>'");
        }
        resource->name = Name("a resource name");
        if (Accept(TokenKind::Colon)) {
            if (!IsWord("register")) Fail(Peek(), "expected 'register', found " + Describe(Peek()));
            Take();
            Expect(TokenKind::LeftParen, "'('");
            const Token& reg = Expect(TokenKind::Identifier, "a register");
            const char letter = texture ? 't' : 's';
            const std::string digits = reg.text.substr(1);
            if (reg.text.size() < 2 || std::tolower(reg.text[0]) != letter || digits.size() > 3 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
                Fail(reg, "register '" + reg.text + "' does not fit a " + (texture ? "Texture2D" : "SamplerState") +
                              " (expected " + letter + "N)");
            }
            resource->slot = std::stoi(digits);
            const int limit = texture ? 128 : 16;
            if (resource->slot >= limit) Fail(reg, "register '" + reg.text + "' is out of range");
            Expect(TokenKind::RightParen, "')'");
        }
        Expect(TokenKind::Semicolon, "';'");
        unit_.resources.push_back(std::move(resource));
    }

    void Function() {
        auto function = std::make_unique<FunctionDecl>();
        function->where = Peek().where;
        function->returnType = ValueType();
        function->name = Name("a function name");
        Expect(TokenKind::LeftParen, "'('");
        if (Peek().kind != TokenKind::RightParen) {
            do {
                if (IsWord("in")) Take();
                auto parameter = std::make_unique<Variable>();
                parameter->where = Peek().where;
                parameter->type = ValueType();
                parameter->name = Name("a parameter name");
                if (Accept(TokenKind::Colon)) parameter->semantic = SemanticAfterColon();
                function->parameters.push_back(std::move(parameter));
            } while (Accept(TokenKind::Comma));
        }
        Expect(TokenKind::RightParen, "')'");
        if (Accept(TokenKind::Colon)) function->semantic = SemanticAfterColon();
        if (Peek().kind == TokenKind::Semicolon) Fail(Peek(), "function declarations without a body are not supported");
        Expect(TokenKind::LeftBrace, "'{'");
        while (!Accept(TokenKind::RightBrace)) {
            if (Peek().kind == TokenKind::End) Fail(Peek(), "expected '}', found end of file");
            function->body.push_back(Statement());
        }
        unit_.functions.push_back(std::move(function));
    }

    Stmt Statement() {
        Stmt stmt;
        stmt.where = Peek().where;
        RejectUnsupported(Peek());
        if (Peek().kind == TokenKind::LeftBrace) Fail(Peek(), "nested blocks are not supported");
        if (IsWord("return")) {
            Take();
            stmt.kind = Stmt::Kind::Return;
            if (Peek().kind == TokenKind::Semicolon) Fail(Peek(), "a return without a value is not supported");
            stmt.value = Expression();
        } else if (IsValueType() && Peek(1).kind == TokenKind::Identifier) {
            stmt.kind = Stmt::Kind::Declare;
            stmt.declared = std::make_unique<Variable>();
            stmt.declared->where = Peek().where;
            stmt.declared->type = ValueType();
            stmt.declared->name = Name("a variable name");
            if (Peek().kind == TokenKind::Colon) Fail(Peek(), "semantics on local variables are not supported");
            if (Accept(TokenKind::Assign)) stmt.value = Expression();
        } else {
            stmt.kind = Stmt::Kind::Assign;
            stmt.target = Expression();
            const Token& op = Take();
            switch (op.kind) {
            case TokenKind::Assign: stmt.op = '='; break;
            case TokenKind::PlusAssign: stmt.op = '+'; break;
            case TokenKind::MinusAssign: stmt.op = '-'; break;
            case TokenKind::StarAssign: stmt.op = '*'; break;
            case TokenKind::SlashAssign: stmt.op = '/'; break;
            default: Fail(op, "expected an assignment, found " + Describe(op));
            }
            stmt.where = op.where;
            stmt.value = Expression();
        }
        Expect(TokenKind::Semicolon, "';'");
        return stmt;
    }

    std::unique_ptr<Expr> Make(Expr::Kind kind, SourceLocation where) {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->where = where;
        return expr;
    }

    // Nesting is bounded so that a hostile source cannot exhaust the stack
    // of the recursive descent (or of the passes that walk the tree).
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : depth_(parser.depth_) {
            if (++depth_ > kMaxNesting) Fail(parser.Peek(), "expression nested too deeply");
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };

    std::unique_ptr<Expr> Expression() {
        const Nesting nesting(*this);
        return Additive();
    }

    std::unique_ptr<Expr> Additive() {
        auto left = Multiplicative();
        while (Peek().kind == TokenKind::Plus || Peek().kind == TokenKind::Minus) {
            const Token& op = Take();
            auto binary = Make(Expr::Kind::Binary, op.where);
            binary->op = op.text[0];
            binary->operands.push_back(std::move(left));
            binary->operands.push_back(Multiplicative());
            left = std::move(binary);
        }
        return left;
    }

    std::unique_ptr<Expr> Multiplicative() {
        auto left = Unary();
        while (Peek().kind == TokenKind::Star || Peek().kind == TokenKind::Slash) {
            const Token& op = Take();
            auto binary = Make(Expr::Kind::Binary, op.where);
            binary->op = op.text[0];
            binary->operands.push_back(std::move(left));
            binary->operands.push_back(Unary());
            left = std::move(binary);
        }
        return left;
    }

    std::unique_ptr<Expr> Unary() {
        const Nesting nesting(*this);
        if (Peek().kind == TokenKind::Plus) {
            Take();
            return Unary();
        }
        if (Peek().kind == TokenKind::Minus) {
            auto negate = Make(Expr::Kind::Negate, Take().where);
            negate->operands.push_back(Unary());
            return negate;
        }
        if (Peek().kind == TokenKind::LeftParen && IsValueType(1) && Peek(2).kind == TokenKind::RightParen) {
            auto cast = Make(Expr::Kind::Cast, Take().where);
            cast->target = ValueType();
            Take();
            cast->operands.push_back(Unary());
            return cast;
        }
        return Postfix();
    }

    std::vector<std::unique_ptr<Expr>> Arguments() {
        std::vector<std::unique_ptr<Expr>> arguments;
        Expect(TokenKind::LeftParen, "'('");
        if (Accept(TokenKind::RightParen)) return arguments;
        do {
            arguments.push_back(Expression());
        } while (Accept(TokenKind::Comma));
        Expect(TokenKind::RightParen, "')'");
        return arguments;
    }

    std::unique_ptr<Expr> Postfix() {
        auto expr = Primary();
        while (Peek().kind == TokenKind::Dot) {
            Take();
            const Token& member = Expect(TokenKind::Identifier, "a member name");
            if (Peek().kind == TokenKind::LeftParen) {
                if (member.text != "Sample") Fail(member, "method '" + member.text + "' is not supported");
                auto call = Make(Expr::Kind::Sample, member.where);
                call->name = member.text;
                call->operands.push_back(std::move(expr));
                for (auto& argument : Arguments()) call->operands.push_back(std::move(argument));
                expr = std::move(call);
            } else {
                auto access = Make(Expr::Kind::Member, member.where);
                access->name = member.text;
                access->operands.push_back(std::move(expr));
                expr = std::move(access);
            }
        }
        return expr;
    }

    std::unique_ptr<Expr> Primary() {
        const Token& token = Peek();
        if (token.kind == TokenKind::Number) {
            auto number = Make(Expr::Kind::Number, token.where);
            number->number = Take().number;
            return number;
        }
        if (token.kind == TokenKind::LeftParen) {
            Take();
            auto inner = Expression();
            Expect(TokenKind::RightParen, "')'");
            return inner;
        }
        if (token.kind != TokenKind::Identifier) Fail(token, "expected an expression, found " + Describe(token));
        RejectUnsupported(token);
        if (IsValueType()) {
            auto construct = Make(Expr::Kind::Construct, token.where);
            construct->target = ValueType();
            if (construct->target.kind == TypeKind::Struct) Fail(token, "struct constructors are not supported");
            construct->operands = Arguments();
            return construct;
        }
        const Token& name = Take();
        if (Peek().kind == TokenKind::LeftParen) {
            auto call = Make(Expr::Kind::Intrinsic, name.where);
            call->name = name.text;
            call->operands = Arguments();
            return call;
        }
        auto reference = Make(Expr::Kind::Name, name.where);
        reference->name = name.text;
        return reference;
    }

    static constexpr int kMaxNesting = 200;

    std::vector<Token> tokens_;
    size_t at_ = 0;
    int depth_ = 0;
    TranslationUnit unit_;
};

}  // namespace

TranslationUnit Parse(std::string_view source) { return Parser(source).Run(); }

}  // namespace shaderc
