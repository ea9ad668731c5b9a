// Target profiles the compiler accepts.
#pragma once

#include <string>
#include <string_view>

namespace shaderc {

enum class Stage { Vertex, Pixel };

struct Profile {
    Stage stage = Stage::Vertex;
    std::string name;
    bool level9 = false;  // *_4_0_level_9_1: shader model 4.0 that also fits feature level 9.1
};

// vs_4_0, ps_4_0, vs_4_0_level_9_1 and ps_4_0_level_9_1; false for others.
bool ParseProfile(std::string_view name, Profile& profile);

}  // namespace shaderc
