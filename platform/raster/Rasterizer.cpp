#include "raster/Rasterizer.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "raster/QuadAnalysis.h"
#include "raster/QuadRedraw.h"
#include "raster/ReferenceRasterizer.h"
#include "switches/EnvironmentSwitch.h"

namespace platform::raster {
namespace {

PathChoice PathChoiceFromEnvironment() {
    const char* value = std::getenv("SKYRIFT_RASTER");
    if (value == nullptr || *value == '\0') return PathChoice::Automatic;
    if (std::string_view(value) == "reference") return PathChoice::GeneralOnly;
    static constexpr std::string_view kAccepted[] = {"reference"};
    WarnUnknownSwitchValue("SKYRIFT_RASTER", value, kAccepted);
    return PathChoice::Automatic;
}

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
    written_.clear();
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
                if (!plan.dest.Empty()) written_.push_back(plan.dest);
                ++report.fastQuads;
                t += 2;
                continue;
            }
        }
        DrawReferenceTriangle(call, t);
        if (report.generalTriangles == 0) {
            written_.push_back(PixelRect{0, 0, static_cast<int32_t>(call.target.width),
                                         static_cast<int32_t>(call.target.height)});
        }
        ++report.generalTriangles;
        ++t;
    }
    return report;
}

bool Rasterizer::PlanReplacingQuad(const DrawCall& call, QuadPlan& plan) const {
    OutputMode mode = OutputMode::Replace;
    if (choice_ != PathChoice::Automatic || call.vertices.vertexCount / 3 != 2 || !Valid(call) ||
        !AnalyseDrawState(call, mode) || mode != OutputMode::Replace) {
        return false;
    }
    plan = AnalyseQuad(call, 0, mode);
    return plan.kind == QuadKind::TexelRows || plan.kind == QuadKind::TexelColumns ||
           plan.kind == QuadKind::ScaledBilinear;
}

void Rasterizer::DrawQuadWithin(const DrawCall& call, const QuadPlan& plan, const PixelRect& within) {
    const QuadPlan part = ClipPlan(plan, within);
    if (part.dest.Empty()) return;
    if (const FastPathEntry* entry = FindFastPath(part.kind)) entry->draw(call, part, scratch_);
}

PathChoice DefaultPathChoice() {
    static const PathChoice choice = PathChoiceFromEnvironment();
    return choice;
}

}  // namespace platform::raster
