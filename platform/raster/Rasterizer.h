// The rasterizer the Direct3D 11 device calls from Draw, after it has run the
// vertex shader: triangle lists of post-transform vertices into a 4-byte UNORM
// render target.
//
// Each pair of consecutive triangles is first given to the quad analysis
// (QuadAnalysis.h). When the pair is a textured rectangle that one of the
// fast paths handles (FastPaths.h), that path draws it; everything else goes
// through the reference path (ReferenceRasterizer.h), which follows the
// Direct3D 11 rasterization rules. Draw order is kept: pairs are drawn one
// after another whichever path takes them.
//
// One Rasterizer per device context: it keeps scratch buffers that grow to
// the largest draw seen and are reused, so a steady stream of draws does not
// allocate. Large scaled quads (the full-window stretch) are split across a
// few worker threads (WorkerPool.h), started on the first such quad; Draw
// returns when all of the draw is done. Draw itself is not thread-safe: one
// caller at a time.
#pragma once

#include <vector>

#include "raster/FastPaths.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

enum class PathChoice {
    Automatic,    // fast paths where the analysis allows, else the reference path
    GeneralOnly,  // always the reference path (to compare the two)
};

// What a new rasterizer starts with: GeneralOnly when $SKYRIFT_RASTER is
// "reference" (read once), else Automatic.
PathChoice DefaultPathChoice();

class Rasterizer {
public:
    DrawReport Draw(const DrawCall& call);

    // True when the whole draw is one quad that a texel copy or the scaled
    // filter draws with Replace output: then every pixel of `plan.dest` is
    // replaced by a value of the texture alone, and the caller may draw it in
    // parts with DrawQuadWithin instead of Draw.
    bool PlanReplacingQuad(const DrawCall& call, QuadPlan& plan) const;
    // The pixels of `plan` (from PlanReplacingQuad for `call`) inside `within`.
    void DrawQuadWithin(const DrawCall& call, const QuadPlan& plan, const PixelRect& within);

    // The rectangles of the target the last Draw may have written (the whole
    // target for triangles of the reference path).
    const std::vector<PixelRect>& Written() const { return written_; }

    void SetPathChoice(PathChoice choice) { choice_ = choice; }
    PathChoice GetPathChoice() const { return choice_; }

    // Threads that draw one large scaled quad, the caller included; 1 draws
    // on the calling thread only. The default is DefaultConcurrency().
    void SetConcurrency(uint32_t threads) { scratch_.workers.SetConcurrency(threads); }

private:
    PathChoice choice_ = DefaultPathChoice();
    FastPathScratch scratch_;
    std::vector<PixelRect> written_;
};

}  // namespace platform::raster
