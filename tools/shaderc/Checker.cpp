#include "Checker.h"

#include <algorithm>
#include <cctype>

#include "shader/DxbcFormat.h"

namespace shaderc {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameLayout(const Type& a, const Type& b) {
    if (a.kind != TypeKind::Struct || b.kind != TypeKind::Struct) return false;
    if (a.structure->fields.size() != b.structure->fields.size()) return false;
    for (size_t i = 0; i < a.structure->fields.size(); ++i) {
        if (a.structure->fields[i].type != b.structure->fields[i].type) return false;
    }
    return true;
}

// Implicit conversions: scalar to vector (splat), vector to a narrower vector
// (truncation, as HLSL does), and between structs of the same field types.
bool Convertible(const Type& from, const Type& to) {
    if (from == to) return true;
    if (from.kind == TypeKind::Float && to.kind == TypeKind::Float) {
        return from.components == 1 || from.components >= to.components;
    }
    return SameLayout(from, to);
}

class Checker {
public:
    Checker(TranslationUnit& unit, const Profile& profile) : unit_(unit), profile_(profile) {}

    EntryInterface Run(std::string_view entryName) {
        FunctionDecl* entry = nullptr;
        for (auto& function : unit_.functions) {
            for (auto& other : unit_.functions) {
                if (other != function && other->name == function->name) {
                    throw CompileError(other->where, "function '" + other->name + "' is defined twice (overloads are not supported)");
                }
            }
            if (function->name == entryName) entry = function.get();
        }
        for (auto& resource : unit_.resources) {
            for (auto& other : unit_.resources) {
                if (other != resource && other->name == resource->name) {
                    throw CompileError(other->where, "'" + other->name + "' is declared twice");
                }
            }
        }
        for (size_t i = 0; i < unit_.resources.size(); ++i) {
            const GlobalResource& resource = *unit_.resources[i];
            for (size_t j = 0; j < i && resource.slot >= 0; ++j) {
                const GlobalResource& earlier = *unit_.resources[j];
                if (earlier.type.kind == resource.type.kind && earlier.slot == resource.slot) {
                    throw CompileError(resource.where, "register of '" + resource.name + "' is already bound to '" +
                                                           earlier.name + "'");
                }
            }
        }
        if (entry == nullptr) throw CompileError({}, "entry point '" + std::string(entryName) + "' not found");
        for (auto& function : unit_.functions) Function(*function, function.get() == entry);
        EntryInterface entryInterface;
        entryInterface.entry = entry;
        Interface(*entry, entryInterface);
        return entryInterface;
    }

private:
    const Variable* FindVariable(const std::string& name) const {
        for (const Variable* variable : scope_) {
            if (variable->name == name) return variable;
        }
        return nullptr;
    }

    const GlobalResource* FindResource(const std::string& name) const {
        for (const auto& resource : unit_.resources) {
            if (resource->name == name) return resource.get();
        }
        return nullptr;
    }

    void Declare(const Variable& variable) {
        if (FindVariable(variable.name) != nullptr || FindResource(variable.name) != nullptr) {
            throw CompileError(variable.where, "redefinition of '" + variable.name + "'");
        }
        scope_.push_back(&variable);
    }

    void Function(FunctionDecl& function, bool isEntry) {
        isEntry_ = isEntry;
        scope_.clear();
        for (const auto& parameter : function.parameters) Declare(*parameter);
        if (function.body.empty() || function.body.back().kind != Stmt::Kind::Return) {
            throw CompileError(function.where, "function '" + function.name + "' must end with a return statement");
        }
        for (Stmt& stmt : function.body) {
            if (stmt.kind == Stmt::Kind::Return && &stmt != &function.body.back()) {
                throw CompileError(stmt.where, "code after a return statement is not supported");
            }
            Statement(stmt, function);
        }
    }

    void RequireConvertible(const Type& from, const Type& to, SourceLocation where) {
        if (!Convertible(from, to)) {
            throw CompileError(where, "cannot convert from '" + Spell(from) + "' to '" + Spell(to) + "'");
        }
    }

    void Statement(Stmt& stmt, const FunctionDecl& function) {
        switch (stmt.kind) {
        case Stmt::Kind::Declare:
            if (stmt.value) RequireConvertible(Expression(*stmt.value), stmt.declared->type, stmt.value->where);
            Declare(*stmt.declared);
            break;
        case Stmt::Kind::Assign: {
            const Type target = Expression(*stmt.target);
            RequireAssignable(*stmt.target);
            const Type value = Expression(*stmt.value);
            if (stmt.op != '=' && (target.kind != TypeKind::Float || value.kind != TypeKind::Float)) {
                throw CompileError(stmt.where, std::string("operator '") + stmt.op + "=' needs float operands");
            }
            RequireConvertible(value, target, stmt.value->where);
            break;
        }
        case Stmt::Kind::Return: RequireConvertible(Expression(*stmt.value), function.returnType, stmt.value->where); break;
        }
    }

    void RequireAssignable(const Expr& target) {
        const Expr* e = &target;
        while (e->kind == Expr::Kind::Member) {
            if (!e->swizzle.empty()) {
                std::vector<int> sorted = e->swizzle;
                std::sort(sorted.begin(), sorted.end());
                if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
                    throw CompileError(e->where, "swizzle '" + e->name + "' repeats a component and cannot be assigned");
                }
            }
            e = e->operands[0].get();
        }
        if (e->kind != Expr::Kind::Name || e->variable == nullptr) {
            throw CompileError(target.where, "left side of the assignment is not a variable");
        }
    }

    Type Expression(Expr& expr) {
        expr.type = Compute(expr);
        return expr.type;
    }

    Type RequireFloat(Expr& expr) {
        const Type type = Expression(expr);
        if (type.kind != TypeKind::Float) throw CompileError(expr.where, "expected a float value, found '" + Spell(type) + "'");
        return type;
    }

    static int Combined(int a, int b) { return a == 1 ? b : b == 1 ? a : std::min(a, b); }

    Type Compute(Expr& expr) {
        switch (expr.kind) {
        case Expr::Kind::Number: return Type::Float(1);
        case Expr::Kind::Name: {
            if ((expr.variable = FindVariable(expr.name)) != nullptr) return expr.variable->type;
            if ((expr.resource = FindResource(expr.name)) != nullptr) return expr.resource->type;
            throw CompileError(expr.where, "undeclared identifier '" + expr.name + "'");
        }
        case Expr::Kind::Member: return Member(expr);
        case Expr::Kind::Construct: {
            int total = 0;
            for (auto& operand : expr.operands) total += RequireFloat(*operand).components;
            const int wanted = expr.target.components;
            if (total != wanted && !(expr.operands.size() == 1 && total == 1)) {
                throw CompileError(expr.where, Spell(expr.target) + " needs " + std::to_string(wanted) +
                                                   " components, got " + std::to_string(total));
            }
            return expr.target;
        }
        case Expr::Kind::Sample: return Sample(expr);
        case Expr::Kind::Intrinsic: return Intrinsic(expr);
        case Expr::Kind::Binary: {
            const Type left = RequireFloat(*expr.operands[0]);
            const Type right = RequireFloat(*expr.operands[1]);
            return Type::Float(Combined(left.components, right.components));
        }
        case Expr::Kind::Negate: return RequireFloat(*expr.operands[0]);
        case Expr::Kind::Cast: {
            const Type from = Expression(*expr.operands[0]);
            const bool zero = expr.operands[0]->kind == Expr::Kind::Number && expr.operands[0]->number == 0.0;
            if (expr.target.kind == TypeKind::Struct && (zero || SameLayout(from, expr.target))) return expr.target;
            if (expr.target.kind == TypeKind::Float && from.kind == TypeKind::Float) {
                RequireConvertible(from, expr.target, expr.where);
                return expr.target;
            }
            throw CompileError(expr.where, "cannot cast from '" + Spell(from) + "' to '" + Spell(expr.target) + "'");
        }
        }
        throw CompileError(expr.where, "unsupported expression");
    }

    Type Member(Expr& expr) {
        const Type base = Expression(*expr.operands[0]);
        if (base.kind == TypeKind::Struct) {
            for (const Field& field : base.structure->fields) {
                if (field.name == expr.name) {
                    expr.field = &field;
                    return field.type;
                }
            }
            throw CompileError(expr.where, "'" + base.structure->name + "' has no field '" + expr.name + "'");
        }
        if (base.kind != TypeKind::Float) {
            throw CompileError(expr.where, "'." + expr.name + "' is not valid on '" + Spell(base) + "'");
        }
        static constexpr std::string_view kSets[] = {"xyzw", "rgba"};
        for (std::string_view set : kSets) {
            expr.swizzle.clear();
            for (char c : expr.name) {
                const size_t at = set.find(c);
                if (at == std::string_view::npos) break;
                expr.swizzle.push_back(int(at));
            }
            if (expr.swizzle.size() != expr.name.size()) continue;
            if (expr.swizzle.size() > 4) break;
            for (int component : expr.swizzle) {
                if (component >= base.components) {
                    throw CompileError(expr.where, "swizzle '" + expr.name + "' reads beyond '" + Spell(base) + "'");
                }
            }
            return Type::Float(int(expr.swizzle.size()));
        }
        expr.swizzle.clear();
        throw CompileError(expr.where, "invalid swizzle '" + expr.name + "' on '" + Spell(base) + "'");
    }

    Type Sample(Expr& expr) {
        Expr& texture = *expr.operands[0];
        if (Expression(texture) != Type{TypeKind::Texture2D, 0, nullptr} || texture.kind != Expr::Kind::Name) {
            throw CompileError(texture.where, "Sample needs a Texture2D declared at global scope");
        }
        if (isEntry_ && profile_.stage != Stage::Pixel) {
            throw CompileError(expr.where, "Sample is only available in pixel shaders");
        }
        if (expr.operands.size() != 3) {
            throw CompileError(expr.where, "Sample takes a sampler and a texture coordinate");
        }
        Expr& sampler = *expr.operands[1];
        if (Expression(sampler).kind != TypeKind::Sampler || sampler.kind != Expr::Kind::Name) {
            throw CompileError(sampler.where, "expected a SamplerState declared at global scope");
        }
        const Type coordinate = RequireFloat(*expr.operands[2]);
        if (coordinate.components < 2) {
            throw CompileError(expr.operands[2]->where, "cannot convert from '" + Spell(coordinate) + "' to 'float2'");
        }
        return Type::Float(4);
    }

    Type Intrinsic(Expr& expr) {
        for (const auto& function : unit_.functions) {
            if (function->name == expr.name) {
                throw CompileError(expr.where, "calls to user functions are not supported");
            }
        }
        auto arity = [&](size_t count) {
            if (expr.operands.size() != count) {
                throw CompileError(expr.where, expr.name + " takes " + std::to_string(count) + " argument" +
                                                   (count == 1 ? "" : "s"));
            }
        };
        if (expr.name == "saturate") {
            arity(1);
            return RequireFloat(*expr.operands[0]);
        }
        if (expr.name == "min" || expr.name == "max") {
            arity(2);
            const Type a = RequireFloat(*expr.operands[0]);
            const Type b = RequireFloat(*expr.operands[1]);
            return Type::Float(Combined(a.components, b.components));
        }
        if (expr.name == "dot") {
            arity(2);
            const Type a = RequireFloat(*expr.operands[0]);
            const Type b = RequireFloat(*expr.operands[1]);
            if (Combined(a.components, b.components) < 2) throw CompileError(expr.where, "dot needs vector arguments");
            return Type::Float(1);
        }
        throw CompileError(expr.where, "function '" + expr.name + "' is not supported");
    }

    // ---- the entry point's signature -------------------------------------

    struct Slot {
        const Type& type;
        const Semantic& semantic;
        std::string description;
        SourceLocation where;
    };

    // Flattens a parameter or return value into its semantic-carrying parts.
    static void Flatten(const Type& type, const Semantic& semantic, const std::string& description, SourceLocation where,
                        std::vector<Slot>& slots) {
        if (type.kind == TypeKind::Struct) {
            if (semantic.present) throw CompileError(semantic.where, "a struct cannot carry a semantic; give its fields semantics");
            for (const Field& field : type.structure->fields) {
                slots.push_back({field.type, field.semantic, type.structure->name + "." + field.name, field.where});
            }
        } else {
            slots.push_back({type, semantic, description, where});
        }
    }

    InterfaceElement Element(const Slot& slot, bool output) {
        if (!slot.semantic.present) {
            throw CompileError(slot.where, "'" + slot.description + "' has no semantic");
        }
        InterfaceElement element;
        element.semanticName = slot.semantic.name;
        element.semanticIndex = slot.semantic.index;
        element.components = slot.type.components;
        element.description = slot.description;
        const std::string upper = Upper(slot.semantic.name);
        const bool pixel = profile_.stage == Stage::Pixel;
        if (upper == "SV_POSITION" && ((!pixel && output) || (pixel && !output))) {
            element.systemValue = platform::shader::dxbc::kSystemValuePosition;
            if (slot.type.components != 4) throw CompileError(slot.semantic.where, "SV_POSITION must be a float4");
        } else if (upper == "SV_TARGET" && pixel && output) {
            element.systemValue = platform::shader::dxbc::kSystemValueTarget;
            if (slot.semantic.index > 7) throw CompileError(slot.semantic.where, "SV_Target index must be 0 to 7");
        } else if (upper.rfind("SV_", 0) == 0) {
            throw CompileError(slot.semantic.where, "semantic '" + slot.semantic.name + "' is not supported as " +
                                                        (pixel ? "pixel" : "vertex") + " shader " +
                                                        (output ? "output" : "input"));
        } else if (pixel && output) {
            throw CompileError(slot.semantic.where, "pixel shader outputs must be SV_Target");
        }
        return element;
    }

    static void RejectDuplicates(const std::vector<InterfaceElement>& elements, const std::vector<Slot>& slots) {
        for (size_t i = 0; i < elements.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (Upper(elements[i].semanticName) == Upper(elements[j].semanticName) &&
                    elements[i].semanticIndex == elements[j].semanticIndex) {
                    throw CompileError(slots[i].semantic.where, "semantic '" + elements[i].semanticName +
                                                                    std::to_string(elements[i].semanticIndex) +
                                                                    "' is used twice");
                }
            }
        }
    }

    void Interface(const FunctionDecl& entry, EntryInterface& result) {
        std::vector<Slot> inputs;
        for (const auto& parameter : entry.parameters) {
            Flatten(parameter->type, parameter->semantic, parameter->name, parameter->where, inputs);
        }
        std::vector<Slot> outputs;
        Flatten(entry.returnType, entry.semantic, entry.name, entry.where, outputs);

        for (size_t i = 0; i < inputs.size(); ++i) {
            result.inputs.push_back(Element(inputs[i], false));
            result.inputs.back().registerIndex = unsigned(i);
        }
        for (size_t i = 0; i < outputs.size(); ++i) {
            result.outputs.push_back(Element(outputs[i], true));
            InterfaceElement& element = result.outputs.back();
            element.registerIndex = element.systemValue == platform::shader::dxbc::kSystemValueTarget
                                        ? element.semanticIndex
                                        : unsigned(i);
        }
        RejectDuplicates(result.inputs, inputs);
        RejectDuplicates(result.outputs, outputs);
        if (result.inputs.size() > 16 || result.outputs.size() > 16) {
            throw CompileError(entry.where, "too many inputs or outputs (at most 16 each)");
        }
        if (profile_.stage == Stage::Vertex &&
            std::none_of(result.outputs.begin(), result.outputs.end(), [](const InterfaceElement& e) {
                return e.systemValue == platform::shader::dxbc::kSystemValuePosition;
            })) {
            throw CompileError(entry.where, "vertex shader '" + entry.name + "' must output SV_POSITION");
        }
    }

    TranslationUnit& unit_;
    const Profile& profile_;
    std::vector<const Variable*> scope_;
    bool isEntry_ = false;
};

}  // namespace

EntryInterface Check(TranslationUnit& unit, const Profile& profile, std::string_view entryName) {
    return Checker(unit, profile).Run(entryName);
}

}  // namespace shaderc
