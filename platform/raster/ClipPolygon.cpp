#include "raster/ClipPolygon.h"

namespace platform::raster {
namespace {

// Below this w the perspective divide is meaningless; such points lie on the
// eye plane, which the depth clip already removes in practice.
constexpr float kMinW = 1.0e-20f;

// Signed distance of `p` to clip plane `plane`; >= 0 is inside.
float PlaneDistance(uint32_t plane, const Float4& p, float guardX, float guardY) {
    switch (plane) {
    case 0: return p[2];                   // z >= 0
    case 1: return p[3] - p[2];            // z <= w
    case 2: return p[3] - kMinW;           // w > 0
    case 3: return guardX * p[3] - p[0];   // x <= guardX * w
    case 4: return guardX * p[3] + p[0];   // x >= -guardX * w
    case 5: return guardY * p[3] - p[1];   // y <= guardY * w
    default: return guardY * p[3] + p[1];  // y >= -guardY * w
    }
}

}  // namespace

bool InsideViewVolume(const Float4* const positions[3], float guardX, float guardY) {
    for (uint32_t plane = 0; plane < kClipPlaneCount; ++plane) {
        for (uint32_t i = 0; i < 3; ++i) {
            if (!(PlaneDistance(plane, *positions[i], guardX, guardY) >= 0.0f)) {
                return false;
            }
        }
    }
    return true;
}

void ClipToViewVolume(ClipPolygon& polygon, uint32_t registerCount, uint32_t positionRegister,
                      float guardX, float guardY) {
    ClipPolygon scratch;
    ClipPolygon* in = &polygon;
    ClipPolygon* out = &scratch;
    for (uint32_t plane = 0; plane < kClipPlaneCount && in->count >= 3; ++plane) {
        out->count = 0;
        for (uint32_t i = 0; i < in->count; ++i) {
            const ClipVertex& a = in->vertices[i];
            const ClipVertex& b = in->vertices[(i + 1) % in->count];
            const float da = PlaneDistance(plane, a.registers[positionRegister], guardX, guardY);
            const float db = PlaneDistance(plane, b.registers[positionRegister], guardX, guardY);
            const bool aInside = da >= 0.0f;
            const bool bInside = db >= 0.0f;
            if (aInside) {
                out->vertices[out->count++] = a;
            }
            if (aInside != bInside) {
                // Always step from the inside vertex so a shared edge is cut at
                // the same point by both triangles that use it.
                const ClipVertex& from = aInside ? a : b;
                const ClipVertex& to = aInside ? b : a;
                const float dFrom = aInside ? da : db;
                const float dTo = aInside ? db : da;
                const float t = dFrom / (dFrom - dTo);
                ClipVertex& v = out->vertices[out->count++];
                for (uint32_t r = 0; r < registerCount; ++r) {
                    for (uint32_t c = 0; c < 4; ++c) {
                        v.registers[r][c] = from.registers[r][c] + (to.registers[r][c] - from.registers[r][c]) * t;
                    }
                }
            }
        }
        ClipPolygon* swap = in;
        in = out;
        out = swap;
    }
    if (in != &polygon) {
        polygon.count = in->count;
        for (uint32_t i = 0; i < in->count; ++i) {
            polygon.vertices[i] = in->vertices[i];
        }
    }
}

}  // namespace platform::raster
