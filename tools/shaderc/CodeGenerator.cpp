#include "CodeGenerator.h"

#include <algorithm>
#include <map>

namespace shaderc {
namespace {

using platform::shader::Instruction;
using platform::shader::Operand;
using platform::shader::RegisterFile;
using namespace platform::shader::dxbc;

// Where one component of a value comes from.
struct Component {
    enum class Kind : uint8_t { Undefined, Lane, Constant };
    Kind kind = Kind::Undefined;
    RegisterFile file = RegisterFile::Temp;
    uint32_t index = 0;
    uint8_t lane = 0;
    bool negate = false;
    float constant = 0.0f;
    const Variable* origin = nullptr;  // Undefined: the variable left unset

    bool operator==(const Component& other) const {
        return kind == other.kind && file == other.file && index == other.index && lane == other.lane &&
               negate == other.negate && constant == other.constant && origin == other.origin;
    }

    bool SameRegister(const Component& other) const {
        return kind == other.kind && (kind == Kind::Constant ||
                                      (file == other.file && index == other.index && negate == other.negate));
    }
};
using Value = std::vector<Component>;

Component Lane(RegisterFile file, uint32_t index, int lane) {
    Component c;
    c.kind = Component::Kind::Lane;
    c.file = file;
    c.index = index;
    c.lane = uint8_t(lane);
    return c;
}

Component Constant(float v) {
    Component c;
    c.kind = Component::Kind::Constant;
    c.constant = v;
    return c;
}

bool AllConstant(const Value& value) {
    return std::all_of(value.begin(), value.end(), [](const Component& c) { return c.kind == Component::Kind::Constant; });
}

uint8_t MaskOf(int lanes) { return uint8_t((1u << lanes) - 1); }

// The lanes of source `i` that an instruction actually uses.
uint8_t LanesRead(const Instruction& instruction, uint8_t i) {
    switch (instruction.opcode) {
    case kOpDp2: return 0x3;
    case kOpDp3: return 0x7;
    case kOpDp4: return 0xF;
    case kOpSample: return i == 0 ? 0x3 : 0;
    default: return instruction.destination.writeMask;
    }
}

class Generator {
public:
    Generator(const TranslationUnit& unit, const EntryInterface& entry, const Profile& profile)
        : unit_(unit), entry_(entry), profile_(profile) {}

    CompiledShader Run();

private:
    uint32_t SlotOf(const GlobalResource& resource) const;
    void AssignProvisionalSlots();
    void BindParameters();
    void Statement(const Stmt& stmt);
    void WriteOutputs(const Value& value, SourceLocation where);

    Value Evaluate(const Expr& expr);
    Value EvaluateBinary(const Expr& expr);
    Value Convert(Value value, const Type& from, const Type& to) const;
    static Value Broadcast(Value value, int width);
    static Value Negate(Value value);

    void EmitMoves(const Value& value, RegisterFile file, uint32_t index);
    Operand Materialize(const Value& value, SourceLocation where);
    Value Emit(Opcode opcode, std::initializer_list<Operand> sources, int width, bool saturate = false);
    uint32_t NewTemp() { return temps_++; }

    // Assignment through an lvalue chain: the flattened positions it names.
    std::vector<int> Positions(const Expr& target, const Variable*& variable) const;

    void RemoveDeadCode();
    void ForwardToOutputs();
    void AllocateTemps();
    void Finish(CompiledShader& shader);

    const TranslationUnit& unit_;
    const EntryInterface& entry_;
    const Profile& profile_;
    std::map<const Variable*, Value> values_;
    std::map<const GlobalResource*, uint32_t> slots_;  // final slots, after dead code is gone
    std::vector<Instruction> code_;
    uint32_t temps_ = 0;
    uint32_t inputRegisters_ = 0;
    // Values already gathered into a temporary. Every register is written
    // once before it is read, so a gathered value never goes stale.
    std::vector<std::pair<Value, uint32_t>> gathered_;
};

// Explicit registers are kept. A resource without one stands in the code as
// a provisional index until dead code is gone; then each takes the lowest
// free slot in order of first use, so unused ones take none.
constexpr uint32_t kProvisionalSlot = 0x10000;

uint32_t Generator::SlotOf(const GlobalResource& resource) const {
    if (resource.slot >= 0) return uint32_t(resource.slot);
    for (size_t i = 0; i < unit_.resources.size(); ++i) {
        if (unit_.resources[i].get() == &resource) return kProvisionalSlot + uint32_t(i);
    }
    return kProvisionalSlot;
}

void Generator::AssignProvisionalSlots() {
    for (const auto& resource : unit_.resources) {
        if (resource->slot >= 0) slots_[resource.get()] = uint32_t(resource->slot);
    }
    const auto taken = [&](TypeKind kind, uint32_t slot) {
        for (const auto& [resource, assigned] : slots_) {
            if (resource->type.kind == kind && assigned == slot) return true;
        }
        return false;
    };
    for (Instruction& instruction : code_) {
        if (instruction.opcode != kOpSample) continue;
        for (Operand* operand : {&instruction.sources[1], &instruction.sources[2]}) {
            if (operand->index < kProvisionalSlot) continue;
            const GlobalResource* resource = unit_.resources[operand->index - kProvisionalSlot].get();
            if (slots_.find(resource) == slots_.end()) {
                uint32_t slot = 0;
                while (taken(resource->type.kind, slot)) ++slot;
                slots_[resource] = slot;
            }
            operand->index = slots_[resource];
        }
    }
}

void Generator::BindParameters() {
    uint32_t reg = 0;
    for (const auto& parameter : entry_.entry->parameters) {
        Value value;
        auto bind = [&](int components) {
            for (int c = 0; c < components; ++c) value.push_back(Lane(RegisterFile::Input, reg, c));
            ++reg;
        };
        if (parameter->type.kind == TypeKind::Struct) {
            for (const Field& field : parameter->type.structure->fields) bind(field.type.components);
        } else {
            bind(parameter->type.components);
        }
        values_[parameter.get()] = std::move(value);
    }
    inputRegisters_ = reg;
}

Value Generator::Broadcast(Value value, int width) {
    if (value.size() == 1) return Value(size_t(width), value[0]);
    value.resize(size_t(width));
    return value;
}

Value Generator::Negate(Value value) {
    for (Component& c : value) {
        if (c.kind == Component::Kind::Constant) c.constant = -c.constant;
        if (c.kind == Component::Kind::Lane) c.negate = !c.negate;
    }
    return value;
}

Value Generator::Convert(Value value, const Type& from, const Type& to) const {
    if (to.kind == TypeKind::Float && from.kind == TypeKind::Float) return Broadcast(std::move(value), to.components);
    return value;  // structs of the same layout share the flattened form
}

// One move per source register (or one for all constants) into the lanes of
// `index` that take from it.
void Generator::EmitMoves(const Value& value, RegisterFile file, uint32_t index) {
    std::vector<bool> done(value.size(), false);
    for (size_t first = 0; first < value.size(); ++first) {
        if (done[first]) continue;
        Instruction move;
        move.opcode = kOpMov;
        move.sourceCount = 1;
        move.destination.file = file;
        move.destination.index = index;
        Operand& source = move.sources[0];
        const bool constant = value[first].kind == Component::Kind::Constant;
        source.file = constant ? RegisterFile::Immediate : value[first].file;
        source.index = value[first].index;
        source.modifier = value[first].negate && !constant ? kModifierNeg : kModifierNone;
        source.swizzle.fill(constant ? 0 : value[first].lane);
        for (size_t c = first; c < value.size(); ++c) {
            if (done[c] || !value[c].SameRegister(value[first])) continue;
            done[c] = true;
            move.destination.writeMask |= uint8_t(1u << c);
            source.swizzle[c] = constant ? uint8_t(c) : value[c].lane;
            source.immediate[c] = value[c].constant;
        }
        if (constant) source.swizzle = {0, 1, 2, 3};
        code_.push_back(move);
    }
}

Operand Generator::Materialize(const Value& value, SourceLocation where) {
    for (const Component& c : value) {
        if (c.kind == Component::Kind::Undefined) {
            throw CompileError(where, c.origin ? "use of uninitialized variable '" + c.origin->name + "'"
                                               : "use of an uninitialized value");
        }
    }
    Operand operand;
    if (AllConstant(value)) {
        operand.file = RegisterFile::Immediate;
        for (size_t c = 0; c < value.size(); ++c) operand.immediate[c] = value[c].constant;
        return operand;
    }
    const bool single = std::all_of(value.begin(), value.end(), [&](const Component& c) { return c.SameRegister(value[0]); });
    if (single) {
        operand.file = value[0].file;
        operand.index = value[0].index;
        operand.modifier = value[0].negate ? kModifierNeg : kModifierNone;
        for (int c = 0; c < 4; ++c) operand.swizzle[c] = value[size_t(c) < value.size() ? c : 0].lane;
        return operand;
    }
    // Gather the pieces into one temporary, once per distinct value.
    uint32_t temp = 0;
    const auto known = std::find_if(gathered_.begin(), gathered_.end(), [&](const auto& g) { return g.first == value; });
    if (known != gathered_.end()) {
        temp = known->second;
    } else {
        temp = NewTemp();
        EmitMoves(value, RegisterFile::Temp, temp);
        gathered_.emplace_back(value, temp);
    }
    operand.file = RegisterFile::Temp;
    operand.index = temp;
    for (int c = 0; c < 4; ++c) operand.swizzle[c] = uint8_t(size_t(c) < value.size() ? c : 0);
    return operand;
}

Value Generator::Emit(Opcode opcode, std::initializer_list<Operand> sources, int width, bool saturate) {
    Instruction instruction;
    instruction.opcode = opcode;
    instruction.saturate = saturate;
    instruction.sourceCount = uint8_t(sources.size());
    std::copy(sources.begin(), sources.end(), instruction.sources.begin());
    instruction.destination.file = RegisterFile::Temp;
    instruction.destination.index = NewTemp();
    instruction.destination.writeMask = MaskOf(width);
    code_.push_back(instruction);
    Value result;
    for (int c = 0; c < width; ++c) result.push_back(Lane(RegisterFile::Temp, instruction.destination.index, c));
    return result;
}

float Fold(char op, float a, float b) {
    switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default: return a / b;
    }
}

Value Generator::EvaluateBinary(const Expr& expr) {
    const int width = expr.type.components;
    const Expr& leftExpr = *expr.operands[0];
    const Expr& rightExpr = *expr.operands[1];
    Value left = Broadcast(Evaluate(leftExpr), width);
    Value right = Broadcast(Evaluate(rightExpr), width);
    if (AllConstant(left) && AllConstant(right)) {
        for (int c = 0; c < width; ++c) left[c].constant = Fold(expr.op, left[c].constant, right[c].constant);
        return left;
    }
    switch (expr.op) {
    case '*': return Emit(kOpMul, {Materialize(left, leftExpr.where), Materialize(right, rightExpr.where)}, width);
    case '/': return Emit(kOpDiv, {Materialize(left, leftExpr.where), Materialize(right, rightExpr.where)}, width);
    default: break;
    }
    if (expr.op == '-') right = Negate(std::move(right));
    // a * b + c becomes one mad: the product was emitted last as a mul of
    // this width, and only this sum reads it.
    for (int side = 0; side < 2; ++side) {
        const Expr& product = side == 0 ? leftExpr : rightExpr;
        const Value& productValue = side == 0 ? left : right;
        const Value& addend = side == 0 ? right : left;
        if (product.kind != Expr::Kind::Binary || product.op != '*' || code_.empty() ||
            code_.back().opcode != kOpMul || productValue.empty() || productValue[0].kind != Component::Kind::Lane ||
            productValue[0].file != RegisterFile::Temp || productValue[0].index != code_.back().destination.index ||
            productValue[0].negate || code_.back().destination.writeMask != MaskOf(width)) {
            continue;
        }
        Instruction mul = code_.back();
        code_.pop_back();
        const Operand addendOperand = Materialize(addend, side == 0 ? rightExpr.where : leftExpr.where);
        return Emit(kOpMad, {mul.sources[0], mul.sources[1], addendOperand}, width);
    }
    return Emit(kOpAdd, {Materialize(left, leftExpr.where), Materialize(right, rightExpr.where)}, width);
}

Value Generator::Evaluate(const Expr& expr) {
    switch (expr.kind) {
    case Expr::Kind::Number: return {Constant(float(expr.number))};
    case Expr::Kind::Name: return values_.at(expr.variable);
    case Expr::Kind::Member: {
        Value base = Evaluate(*expr.operands[0]);
        Value result;
        if (expr.field != nullptr) {
            result.assign(base.begin() + expr.field->offset, base.begin() + expr.field->offset + expr.field->type.components);
        } else {
            for (int lane : expr.swizzle) result.push_back(base[size_t(lane)]);
        }
        return result;
    }
    case Expr::Kind::Construct: {
        Value result;
        for (const auto& operand : expr.operands) {
            const Value part = Evaluate(*operand);
            result.insert(result.end(), part.begin(), part.end());
        }
        return Broadcast(std::move(result), expr.target.components);
    }
    case Expr::Kind::Cast: {
        const Expr& operand = *expr.operands[0];
        if (expr.target.kind == TypeKind::Struct && operand.type.kind != TypeKind::Struct) {
            return Value(size_t(expr.target.Width()), Constant(0.0f));
        }
        return Convert(Evaluate(operand), operand.type, expr.target);
    }
    case Expr::Kind::Negate: return Negate(Evaluate(*expr.operands[0]));
    case Expr::Kind::Binary: return EvaluateBinary(expr);
    case Expr::Kind::Intrinsic: {
        if (expr.name == "saturate") {
            const Value value = Evaluate(*expr.operands[0]);
            return Emit(kOpMov, {Materialize(value, expr.operands[0]->where)}, int(value.size()), true);
        }
        const Expr& a = *expr.operands[0];
        const Expr& b = *expr.operands[1];
        if (expr.name == "dot") {
            const int lanes = a.type.components == 1   ? b.type.components
                              : b.type.components == 1 ? a.type.components
                                                       : std::min(a.type.components, b.type.components);
            const Opcode opcode = lanes == 2 ? kOpDp2 : lanes == 3 ? kOpDp3 : kOpDp4;
            const Operand left = Materialize(Broadcast(Evaluate(a), lanes), a.where);
            const Operand right = Materialize(Broadcast(Evaluate(b), lanes), b.where);
            return Emit(opcode, {left, right}, 1);
        }
        const int width = expr.type.components;
        const Operand left = Materialize(Broadcast(Evaluate(a), width), a.where);
        const Operand right = Materialize(Broadcast(Evaluate(b), width), b.where);
        return Emit(expr.name == "min" ? kOpMin : kOpMax, {left, right}, width);
    }
    case Expr::Kind::Sample: {
        const GlobalResource* texture = expr.operands[0]->resource;
        const GlobalResource* sampler = expr.operands[1]->resource;
        const Expr& coordinate = *expr.operands[2];
        Value address = Evaluate(coordinate);
        address.resize(2);
        Operand addressOperand = Materialize(address, coordinate.where);
        Operand resource;
        resource.file = RegisterFile::Resource;
        resource.index = SlotOf(*texture);
        Operand samplerOperand;
        samplerOperand.file = RegisterFile::Sampler;
        samplerOperand.index = SlotOf(*sampler);
        return Emit(kOpSample, {addressOperand, resource, samplerOperand}, 4);
    }
    }
    throw CompileError(expr.where, "unsupported expression");
}

std::vector<int> Generator::Positions(const Expr& target, const Variable*& variable) const {
    if (target.kind == Expr::Kind::Name) {
        variable = target.variable;
        std::vector<int> all(size_t(target.type.Width()));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        return all;
    }
    const std::vector<int> base = Positions(*target.operands[0], variable);
    std::vector<int> result;
    if (target.field != nullptr) {
        result.assign(base.begin() + target.field->offset, base.begin() + target.field->offset + target.field->type.components);
    } else {
        for (int lane : target.swizzle) result.push_back(base[size_t(lane)]);
    }
    return result;
}

void Generator::Statement(const Stmt& stmt) {
    switch (stmt.kind) {
    case Stmt::Kind::Declare: {
        const Variable& variable = *stmt.declared;
        if (stmt.value) {
            values_[&variable] = Convert(Evaluate(*stmt.value), stmt.value->type, variable.type);
        } else {
            Component unset;
            unset.origin = &variable;
            values_[&variable] = Value(size_t(variable.type.Width()), unset);
        }
        return;
    }
    case Stmt::Kind::Assign: {
        Value value = Convert(Evaluate(*stmt.value), stmt.value->type, stmt.target->type);
        if (stmt.op != '=') {
            // x op= y is x = x op y.
            const int width = stmt.target->type.components;
            Value current = Evaluate(*stmt.target);
            if (AllConstant(current) && AllConstant(value)) {
                for (int c = 0; c < width; ++c) current[c].constant = Fold(stmt.op, current[c].constant, value[c].constant);
                value = current;
            } else {
                const Operand left = Materialize(current, stmt.target->where);
                const Operand right = Materialize(stmt.op == '-' ? Negate(value) : value, stmt.value->where);
                const Opcode opcode = stmt.op == '*' ? kOpMul : stmt.op == '/' ? kOpDiv : kOpAdd;
                value = Emit(opcode, {left, right}, width);
            }
        }
        const Variable* variable = nullptr;
        const std::vector<int> positions = Positions(*stmt.target, variable);
        Value& stored = values_.at(variable);
        for (size_t i = 0; i < positions.size(); ++i) stored[size_t(positions[i])] = value[i];
        return;
    }
    case Stmt::Kind::Return: {
        const Type& returnType = entry_.entry->returnType;
        WriteOutputs(Convert(Evaluate(*stmt.value), stmt.value->type, returnType), stmt.where);
        return;
    }
    }
}

void Generator::WriteOutputs(const Value& value, SourceLocation where) {
    size_t at = 0;
    for (const InterfaceElement& element : entry_.outputs) {
        const Value part(value.begin() + long(at), value.begin() + long(at) + element.components);
        at += size_t(element.components);
        for (const Component& c : part) {
            if (c.kind == Component::Kind::Undefined) {
                throw CompileError(where, "output '" + element.description + "' is not completely initialized");
            }
        }
        EmitMoves(part, RegisterFile::Output, element.registerIndex);
    }
}

void Generator::RemoveDeadCode() {
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> read(temps_, false);
        for (const Instruction& instruction : code_) {
            for (uint8_t i = 0; i < instruction.sourceCount; ++i) {
                if (instruction.sources[i].file == RegisterFile::Temp) read[instruction.sources[i].index] = true;
            }
        }
        const auto dead = [&](const Instruction& instruction) {
            return instruction.destination.file == RegisterFile::Temp && !read[instruction.destination.index];
        };
        const auto end = std::remove_if(code_.begin(), code_.end(), dead);
        changed = end != code_.end();
        code_.erase(end, code_.end());
    }
}

// "op rT, ...; mov oN, rT" becomes "op oN, ..." when rT has no other use and
// the move keeps every lane in place.
void Generator::ForwardToOutputs() {
    for (size_t i = 0; i < code_.size(); ++i) {
        const Instruction& move = code_[i];
        const Operand& source = move.sources[0];
        if (move.opcode != kOpMov || move.saturate || move.destination.file != RegisterFile::Output ||
            source.file != RegisterFile::Temp || source.modifier != kModifierNone) {
            continue;
        }
        bool inPlace = true;
        for (int c = 0; c < 4; ++c) {
            if ((move.destination.writeMask >> c & 1) && source.swizzle[c] != c) inPlace = false;
        }
        int writers = 0, readers = 0;
        size_t writer = 0;
        for (size_t j = 0; j < code_.size(); ++j) {
            const Instruction& other = code_[j];
            if (other.destination.file == RegisterFile::Temp && other.destination.index == source.index) {
                ++writers;
                writer = j;
            }
            for (uint8_t k = 0; k < other.sourceCount; ++k) {
                if (other.sources[k].file == RegisterFile::Temp && other.sources[k].index == source.index) ++readers;
            }
        }
        if (!inPlace || writers != 1 || readers != 1 || writer > i ||
            code_[writer].destination.writeMask != move.destination.writeMask) {
            continue;
        }
        code_[writer].destination.file = RegisterFile::Output;
        code_[writer].destination.index = move.destination.index;
        code_.erase(code_.begin() + long(i));
        --i;
    }
}

// Linear scan over the straight-line code: a register is free again after
// the last instruction that reads it (sources are read before the
// destination is written, so that instruction may already reuse it).
void Generator::AllocateTemps() {
    std::vector<size_t> lastRead(temps_, 0);
    for (size_t i = 0; i < code_.size(); ++i) {
        for (uint8_t k = 0; k < code_[i].sourceCount; ++k) {
            if (code_[i].sources[k].file == RegisterFile::Temp) lastRead[code_[i].sources[k].index] = i;
        }
    }
    std::vector<int> physical(temps_, -1);
    std::vector<bool> busy;
    uint32_t used = 0;
    for (size_t i = 0; i < code_.size(); ++i) {
        Instruction& instruction = code_[i];
        for (uint8_t k = 0; k < instruction.sourceCount; ++k) {
            Operand& source = instruction.sources[k];
            if (source.file != RegisterFile::Temp) continue;
            const uint32_t virtualIndex = source.index;
            source.index = uint32_t(physical[virtualIndex]);
            if (lastRead[virtualIndex] == i) busy[source.index] = false;
        }
        Operand& destination = instruction.destination;
        if (destination.file != RegisterFile::Temp) continue;
        int& slot = physical[destination.index];
        if (slot < 0) {
            slot = int(std::find(busy.begin(), busy.end(), false) - busy.begin());
            if (size_t(slot) == busy.size()) busy.push_back(true);
            busy[size_t(slot)] = true;
            used = std::max(used, uint32_t(slot) + 1);
        }
        destination.index = uint32_t(slot);
    }
    temps_ = used;
}

void Generator::Finish(CompiledShader& shader) {
    using platform::shader::RegisterDeclaration;
    platform::shader::Program& program = shader.program;
    const bool pixel = profile_.stage == Stage::Pixel;
    program.stage = pixel ? platform::shader::ShaderStage::Pixel : platform::shader::ShaderStage::Vertex;
    program.tempCount = temps_;
    program.instructions = code_;
    program.instructions.push_back(Instruction{});  // ret

    // Inputs are declared, and marked read in the signature, by what the
    // final code reads.
    std::vector<uint8_t> lanesRead(inputRegisters_, 0);
    for (const Instruction& instruction : code_) {
        for (uint8_t i = 0; i < instruction.sourceCount; ++i) {
            const Operand& source = instruction.sources[i];
            if (source.file != RegisterFile::Input) continue;
            const uint8_t lanes = LanesRead(instruction, i);
            for (int c = 0; c < 4; ++c) {
                if (lanes >> c & 1) lanesRead[source.index] |= uint8_t(1u << source.swizzle[c]);
            }
        }
    }
    for (const InterfaceElement& element : entry_.inputs) {
        const uint8_t read = lanesRead[element.registerIndex];
        const bool position = element.systemValue == kSystemValuePosition;
        shader.inputs.push_back({element.semanticName, element.semanticIndex, element.systemValue,
                                 kComponentTypeFloat32, element.registerIndex, MaskOf(element.components), read});
        if (read == 0) continue;
        RegisterDeclaration& declaration = program.inputs[element.registerIndex];
        declaration.declared = true;
        declaration.mask = read;
        declaration.systemValue = position ? kSivPosition : 0;
        declaration.interpolation = !pixel     ? kInterpolationUndefined
                                    : position ? kInterpolationLinearNoPerspective
                                               : kInterpolationLinear;
        program.inputCount = std::max(program.inputCount, element.registerIndex + 1);
    }
    for (const InterfaceElement& element : entry_.outputs) {
        shader.outputs.push_back({element.semanticName, element.semanticIndex, element.systemValue,
                                  kComponentTypeFloat32, element.registerIndex, MaskOf(element.components), 0});
        RegisterDeclaration& declaration = program.outputs[element.registerIndex];
        declaration.declared = true;
        declaration.mask = MaskOf(element.components);
        declaration.systemValue = element.systemValue == kSystemValuePosition ? kSivPosition : 0;
        program.outputCount = std::max(program.outputCount, element.registerIndex + 1);
    }

    // Only what the final code samples is declared and reflected.
    for (const Instruction& instruction : code_) {
        if (instruction.opcode != kOpSample) continue;
        for (const auto& [slots, index] : {std::pair{&program.textureSlots, instruction.sources[1].index},
                                           std::pair{&program.samplerSlots, instruction.sources[2].index}}) {
            if (std::find(slots->begin(), slots->end(), index) == slots->end()) slots->push_back(index);
        }
    }
    std::sort(program.samplerSlots.begin(), program.samplerSlots.end());
    std::sort(program.textureSlots.begin(), program.textureSlots.end());
    auto nameOf = [&](TypeKind kind, uint32_t slot) {
        for (const auto& [resource, assigned] : slots_) {
            if (resource->type.kind == kind && assigned == slot) return resource->name;
        }
        return std::string();
    };
    for (uint32_t slot : program.samplerSlots) {
        shader.bindings.push_back({nameOf(TypeKind::Sampler, slot), kInputTypeSampler, 0, 0, 0, slot, 1, 0});
    }
    for (uint32_t slot : program.textureSlots) {
        shader.bindings.push_back({nameOf(TypeKind::Texture2D, slot), kInputTypeTexture, kReturnTypeFloat,
                                   kSrvDimensionTexture2D, kSingleSampleCount, slot, 1, kTextureComponentsFour});
    }
}

CompiledShader Generator::Run() {
    BindParameters();
    for (const Stmt& stmt : entry_.entry->body) Statement(stmt);
    RemoveDeadCode();
    AssignProvisionalSlots();
    ForwardToOutputs();
    AllocateTemps();

    CompiledShader shader;
    shader.profile = profile_;
    Finish(shader);
    return shader;
}

}  // namespace

CompiledShader Generate(const TranslationUnit& unit, const EntryInterface& entry, const Profile& profile) {
    return Generator(unit, entry, profile).Run();
}

}  // namespace shaderc
