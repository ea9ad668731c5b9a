// A dirty rectangle of a frame as the engine turns it into its output:
// `rotation` 1 identity, 2 = 90, 3 = 180, 4 = 270 degrees; {l, t, r, b} in
// the frame (panel orientation), `ow` x `oh` the output in desktop
// orientation. Shared by the rasterizer's tests and benchmarks, which draw
// what the engine draws.
#pragma once

#include <cstdint>

namespace test_support {

struct RotatedDirtyRect {
    int32_t destination[4];  // left, top, right, bottom in the output
    int32_t texel[4][2];     // the frame points of the quad's corners V0, V1, V2, V5
};

inline RotatedDirtyRect RotateDirtyRect(int rotation, int32_t l, int32_t t, int32_t r, int32_t b, int32_t ow,
                                        int32_t oh) {
    switch (rotation) {
        case 2:
            return {{ow - b, l, ow - t, r}, {{r, b}, {l, b}, {r, t}, {l, t}}};
        case 3:
            return {{ow - r, oh - b, ow - l, oh - t}, {{r, t}, {r, b}, {l, t}, {l, b}}};
        case 4:
            return {{t, oh - r, b, oh - l}, {{l, t}, {r, t}, {l, b}, {r, b}}};
        default:
            return {{l, t, r, b}, {{l, b}, {l, t}, {r, b}, {r, t}}};
    }
}

}  // namespace test_support
