// Repeated draws redo only what changed. The presentation loop draws the same
// stretched quad of the same source into the same back buffer every frame;
// between two such draws only a few source rectangles (and the pointer drawn
// on top) change. When a replacing quad is the same as one drawn before into
// that target, the target pixels whose filter footprint touches the source's
// writes since then are redrawn, plus the target pixels written since by
// anything else; the rest already hold exactly what the draw would give.
// Anything the write logs cannot account for gives a full draw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "TextureSurface.h"
#include "raster/QuadAnalysis.h"
#include "raster/Rasterizer.h"

namespace platform::d3d11 {

class IncrementalRedraw {
public:
    // Draws `call`, one replacing quad `plan` (Rasterizer::PlanReplacingQuad)
    // reading `source` into `target`, and logs what it wrote in the target.
    raster::DrawReport Draw(raster::Rasterizer& rasterizer, const raster::DrawCall& call,
                            const raster::QuadPlan& plan, const TextureSurface& source, const TextureSurface& target);

    // Full draws only, to compare against.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Draws done in parts so far, so tests know the partial path ran.
    uint64_t PartialDraws() const { return partialDraws_; }

private:
    // A replacing draw done before, and the versions of both logs right after it.
    struct Memo {
        uint64_t targetId = 0;  // 0: unused
        uint64_t sourceId = 0;
        raster::QuadPlan plan;
        uint64_t sourceVersion = 0;
        uint64_t targetVersion = 0;
        uint64_t lastUse = 0;
    };
    static constexpr size_t kMemos = 4;

    Memo& MemoFor(const TextureSurface& source, const TextureSurface& target, const raster::QuadPlan& plan,
                  bool& found);
    // Fills redraw_ with the target rectangles to draw; false for a full draw.
    bool CollectChanges(const Memo& memo, const raster::QuadPlan& plan, const raster::TextureView& texture,
                        const TextureSurface& source, const TextureSurface& target, uint64_t& sourceVersion);

    bool enabled_ = true;
    uint64_t uses_ = 0;
    uint64_t partialDraws_ = 0;
    std::array<Memo, kMemos> memos_;
    std::vector<raster::PixelRect> sourceChanges_;
    std::vector<raster::PixelRect> redraw_;
};

}  // namespace platform::d3d11
