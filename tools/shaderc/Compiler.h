// One compilation: source text in, container bytes or one diagnostic out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shaderc {

struct CompileResult {
    bool ok = false;
    std::vector<uint8_t> bytecode;
    std::string diagnostic;  // "file:line:column: message" when not ok
};

// Never throws for errors in the source; an unknown profile is a diagnostic
// at 1:1 as well.
CompileResult Compile(std::string_view source, std::string_view fileName, std::string_view profile,
                      std::string_view entryPoint);

}  // namespace shaderc
