#include "IncrementalRedraw.h"

#include "raster/QuadRedraw.h"

namespace platform::d3d11 {

namespace {

bool SameRect(const raster::PixelRect& a, const raster::PixelRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool SamePlan(const raster::QuadPlan& a, const raster::QuadPlan& b) {
    return a.kind == b.kind && a.output == b.output && SameRect(a.dest, b.dest) && a.texelX == b.texelX &&
           a.texelY == b.texelY && a.stepXU == b.stepXU && a.stepXV == b.stepXV && a.stepYU == b.stepYU &&
           a.stepYV == b.stepYV && a.uScale == b.uScale && a.uOffset == b.uOffset && a.vScale == b.vScale &&
           a.vOffset == b.vOffset;
}

uint64_t Area(const raster::PixelRect& r) { return r.Empty() ? 0 : uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0); }

}  // namespace

IncrementalRedraw::Memo& IncrementalRedraw::MemoFor(const TextureSurface& source, const TextureSurface& target,
                                                    const raster::QuadPlan& plan, bool& found) {
    Memo* oldest = &memos_[0];
    for (Memo& memo : memos_) {
        if (memo.targetId == target.Id() && memo.sourceId == source.Id() && SamePlan(memo.plan, plan)) {
            found = true;
            return memo;
        }
        if (memo.lastUse < oldest->lastUse) oldest = &memo;
    }
    found = false;
    return *oldest;
}

bool IncrementalRedraw::CollectChanges(const Memo& memo, const raster::QuadPlan& plan,
                                       const raster::TextureView& texture, const TextureSurface& source,
                                       const TextureSurface& target, uint64_t& sourceVersion) {
    sourceChanges_.clear();
    redraw_.clear();
    uint64_t targetVersion = 0;
    // The target's own list goes straight into redraw_; the source's is mapped through the filter.
    if (!source.Writes().ChangedSince(memo.sourceVersion, sourceChanges_, sourceVersion) ||
        !target.Writes().ChangedSince(memo.targetVersion, redraw_, targetVersion)) {
        return false;
    }
    for (const raster::PixelRect& texels : sourceChanges_) {
        redraw_.push_back(raster::QuadFootprint(plan, texture, texels));
    }
    // Past the quad's own area a piecewise draw costs more than a whole one.
    uint64_t area = 0;
    for (raster::PixelRect& rect : redraw_) {
        rect = raster::Intersect(rect, plan.dest);
        area += Area(rect);
    }
    return area < Area(plan.dest);
}

raster::DrawReport IncrementalRedraw::Draw(raster::Rasterizer& rasterizer, const raster::DrawCall& call,
                                           const raster::QuadPlan& plan, const TextureSurface& source,
                                           const TextureSurface& target) {
    bool found = false;
    Memo& memo = MemoFor(source, target, plan, found);
    uint64_t sourceVersion = 0;
    const bool partial = enabled_ && found &&
                         CollectChanges(memo, plan, call.pixel.singleSample->texture, source, target, sourceVersion);
    raster::DrawReport report;
    if (partial) {
        for (const raster::PixelRect& rect : redraw_) {
            if (rect.Empty()) continue;
            rasterizer.DrawQuadWithin(call, plan, rect);
            target.Writes().Record(rect);
        }
        report.fastQuads = 1;
        ++partialDraws_;
    } else {
        // Read before drawing: a write that races the draw is redone next time.
        sourceVersion = source.Writes().Version();
        report = rasterizer.Draw(call);
        for (const raster::PixelRect& rect : rasterizer.Written()) target.Writes().Record(rect);
    }
    memo.targetId = target.Id();
    memo.sourceId = source.Id();
    memo.plan = plan;
    memo.sourceVersion = sourceVersion;
    memo.targetVersion = target.Writes().Version();
    memo.lastUse = ++uses_;
    return report;
}

}  // namespace platform::d3d11
