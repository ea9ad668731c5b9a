// Source positions and the one error a compilation stops at.
#pragma once

#include <stdexcept>
#include <string>

namespace shaderc {

struct SourceLocation {
    int line = 1;
    int column = 1;
};

// Thrown inside the compiler at the first error; Compile() turns it into its
// result, so it never leaves the library.
class CompileError : public std::runtime_error {
public:
    CompileError(SourceLocation where, const std::string& message) : std::runtime_error(message), where_(where) {}
    SourceLocation Where() const { return where_; }

private:
    SourceLocation where_;
};

}  // namespace shaderc
