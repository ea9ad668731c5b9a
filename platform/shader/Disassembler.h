// Assembly-style text of a decoded program ("mov o0.xyzw, v0.xyzw"), one
// line per declaration or instruction; for tests and diagnostics.
#pragma once

#include <string>

#include "shader/Bytecode.h"

namespace platform::shader {

std::string Disassemble(const Program& program);

}  // namespace platform::shader
