#include "raster/Rasterizer.h"

#include "raster/QuadAnalysis.h"
#include "raster/ReferenceRasterizer.h"

namespace platform::raster {
namespace {

bool ValidTexture(const TextureView& t) {
    return t.Empty() || t.rowPitch >= static_cast<uint64_t>(t.width) * 4;
}

// Checks everything the paths index with, so that no input can make them
// read or write outside the buffers they were given.
bool Valid(const DrawCall& call) {
    const VertexStream& vs = call.vertices;
    if (vs.registersPerVertex == 0 || vs.registersPerVertex > kMaxRegisters ||
        vs.positionRegister >= vs.registersPerVertex || (vs.registers == nullptr && vs.vertexCount != 0)) {
        return false;
    }
    const RenderTarget& t = call.target;
    if (t.data == nullptr || t.width == 0 || t.height == 0 || t.rowPitch < static_cast<uint64_t>(t.width) * 4) {
        return false;
    }
    const PixelStage& stage = call.pixel;
    if ((stage.singleSample == nullptr) == (stage.shader == nullptr)) {
        return false;
    }
    if (const SingleSampleStage* s = stage.singleSample) {
        if (s->coordRegister >= vs.registersPerVertex || s->uComponent > 3 || s->vComponent > 3 ||
            !ValidTexture(s->texture)) {
            return false;
        }
        for (uint8_t channel : s->resultSwizzle) {
            if (channel > 3) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

DrawReport Rasterizer::Draw(const DrawCall& call) {
    DrawReport report;
    if (!Valid(call)) {
        report.status = DrawStatus::Rejected;
        return report;
    }
    const uint32_t triangles = call.vertices.vertexCount / 3;
    OutputMode mode = OutputMode::Replace;
    const bool fastAllowed = choice_ == PathChoice::Automatic && AnalyseDrawState(call, mode);
    uint32_t t = 0;
    while (t < triangles) {
        if (fastAllowed && t + 1 < triangles) {
            const QuadPlan plan = AnalyseQuad(call, 3 * t, mode);
            if (const FastPathEntry* entry = FindFastPath(plan.kind)) {
                entry->draw(call, plan, scratch_);
                ++report.fastQuads;
                t += 2;
                continue;
            }
        }
        DrawReferenceTriangle(call, t);
        ++report.generalTriangles;
        ++t;
    }
    return report;
}

}  // namespace platform::raster
