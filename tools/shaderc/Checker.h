// Semantic checks: names, types, conversions and the entry point's interface
// for the profile. Annotates the tree in place; throws CompileError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Ast.h"
#include "Profile.h"

namespace shaderc {

// One signature element of the entry point, in flattened order: parameters
// (or return value) first to last, each struct field by field.
struct InterfaceElement {
    std::string semanticName;
    unsigned semanticIndex = 0;
    unsigned systemValue = 0;  // 0 none, 1 position, 64 render target
    int components = 0;
    unsigned registerIndex = 0;
    std::string description;  // how the user named it, for messages
};

struct EntryInterface {
    const FunctionDecl* entry = nullptr;
    std::vector<InterfaceElement> inputs;
    std::vector<InterfaceElement> outputs;
};

EntryInterface Check(TranslationUnit& unit, const Profile& profile, std::string_view entryName);

}  // namespace shaderc
