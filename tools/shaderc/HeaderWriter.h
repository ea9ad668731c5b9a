// Writes compiled bytecode as a C++ header with the array and its length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shaderc {

std::string MakeHeader(const std::vector<uint8_t>& bytecode, std::string_view name, std::string_view sourceName,
                       std::string_view profile, std::string_view entryPoint);

}  // namespace shaderc
