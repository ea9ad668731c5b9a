// Recursive-descent parser for the HLSL subset; throws CompileError at the
// first construct outside it.
#pragma once

#include <string_view>

#include "Ast.h"

namespace shaderc {

TranslationUnit Parse(std::string_view source);

}  // namespace shaderc
