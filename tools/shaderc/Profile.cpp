#include "Profile.h"

namespace shaderc {

bool ParseProfile(std::string_view name, Profile& profile) {
    struct Known {
        std::string_view name;
        Stage stage;
        bool level9;
    };
    static constexpr Known kProfiles[] = {
        {"vs_4_0", Stage::Vertex, false},
        {"ps_4_0", Stage::Pixel, false},
        {"vs_4_0_level_9_1", Stage::Vertex, true},
        {"ps_4_0_level_9_1", Stage::Pixel, true},
    };
    for (const Known& known : kProfiles) {
        if (known.name == name) {
            profile = {known.stage, std::string(name), known.level9};
            return true;
        }
    }
    return false;
}

}  // namespace shaderc
