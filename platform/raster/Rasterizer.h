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

#include "raster/FastPaths.h"
#include "raster/RasterTypes.h"

namespace platform::raster {

enum class PathChoice {
    Automatic,    // fast paths where the analysis allows, else the reference path
    GeneralOnly,  // always the reference path (to compare the two)
};

class Rasterizer {
public:
    DrawReport Draw(const DrawCall& call);

    void SetPathChoice(PathChoice choice) { choice_ = choice; }
    PathChoice GetPathChoice() const { return choice_; }

    // Threads that draw one large scaled quad, the caller included; 1 draws
    // on the calling thread only. The default is DefaultConcurrency().
    void SetConcurrency(uint32_t threads) { scratch_.workers.SetConcurrency(threads); }

private:
    PathChoice choice_ = PathChoice::Automatic;
    FastPathScratch scratch_;
};

}  // namespace platform::raster
