#include "Ast.h"

namespace shaderc {

int Type::Width() const { return kind == TypeKind::Struct ? structure->width : components; }

std::string Spell(const Type& type) {
    switch (type.kind) {
    case TypeKind::Void: return "void";
    case TypeKind::Float: return type.components == 1 ? "float" : "float" + std::to_string(type.components);
    case TypeKind::Struct: return type.structure->name;
    case TypeKind::Texture2D: return "Texture2D";
    case TypeKind::Sampler: return "SamplerState";
    }
    return "?";
}

}  // namespace shaderc
