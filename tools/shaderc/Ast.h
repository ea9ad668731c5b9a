// The syntax tree of one source file. The parser builds it; the checker
// fills in every expression's type and resolves names in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace shaderc {

struct StructDecl;

enum class TypeKind { Void, Float, Struct, Texture2D, Sampler };

struct Type {
    TypeKind kind = TypeKind::Void;
    int components = 0;                   // Float: 1 to 4
    const StructDecl* structure = nullptr;  // Struct

    static Type Float(int components) { return {TypeKind::Float, components, nullptr}; }
    bool operator==(const Type&) const = default;
    // Scalars and vectors occupy their components; structs the sum of fields.
    int Width() const;
};

std::string Spell(const Type& type);

struct Semantic {
    std::string name;  // without the trailing index digits, as written
    unsigned index = 0;
    SourceLocation where;
    bool present = false;
};

struct Field {
    Type type;
    std::string name;
    Semantic semantic;
    SourceLocation where;
    int offset = 0;  // first component within the struct's flattened value
};

struct StructDecl {
    std::string name;
    std::vector<Field> fields;
    SourceLocation where;
    int width = 0;
};

struct GlobalResource {
    Type type;  // Texture2D or Sampler
    std::string name;
    int slot = -1;  // -1: no register() given
    SourceLocation where;
};

struct Variable;
struct FunctionDecl;

struct Expr {
    enum class Kind { Name, Number, Member, Construct, Sample, Intrinsic, Binary, Negate, Cast };
    Kind kind;
    SourceLocation where;
    Type type;  // set by the checker

    std::string name;       // Name, Member (field or swizzle), Intrinsic, Sample's method
    double number = 0.0;    // Number
    char op = 0;            // Binary: + - * /
    Type target;            // Construct, Cast
    std::vector<std::unique_ptr<Expr>> operands;

    // Filled by the checker.
    const Variable* variable = nullptr;          // Name of a local or parameter
    const GlobalResource* resource = nullptr;    // Name of a texture or sampler
    const Field* field = nullptr;                // Member of a struct
    std::vector<int> swizzle;                    // Member of a vector
};

struct Variable {
    Type type;
    std::string name;
    SourceLocation where;
    Semantic semantic;  // parameters only
};

struct Stmt {
    enum class Kind { Declare, Assign, Return };
    Kind kind;
    SourceLocation where;
    std::unique_ptr<Variable> declared;  // Declare
    std::unique_ptr<Expr> target;        // Assign
    char op = 0;                         // Assign: '=' or the compound operator
    std::unique_ptr<Expr> value;         // Declare (may be null), Assign, Return
};

struct FunctionDecl {
    Type returnType;
    std::string name;
    Semantic semantic;
    std::vector<std::unique_ptr<Variable>> parameters;
    std::vector<Stmt> body;
    SourceLocation where;
};

struct TranslationUnit {
    std::vector<std::unique_ptr<StructDecl>> structs;
    std::vector<std::unique_ptr<GlobalResource>> resources;
    std::vector<std::unique_ptr<FunctionDecl>> functions;
};

}  // namespace shaderc
