#include "SimulatedDesktopDamage.h"

#include <limits>

#include "SimulatedDesktopRects.h"

namespace platform::sim {

void SimulatedDesktopDamage::Clear() {
    moves_.clear();
    dirty_.clear();
    coalesced_ = false;
}

void SimulatedDesktopDamage::AddDirty(const RECT& rect) {
    RECT r = rect;
    if (RectEmpty(r)) return;
    // Merge with overlapping rectangles while the bounds cover no more than
    // the two parts did; each merge may enable another one.
    for (size_t i = 0; i < dirty_.size();) {
        const RECT& d = dirty_[i];
        if (RectContains(d, r)) return;
        if (RectContains(r, d)) {
            dirty_[i] = dirty_.back();
            dirty_.pop_back();
            continue;
        }
        const RECT bounds = RectBounds(d, r);
        if (RectsOverlap(d, r) && RectArea(bounds) <= RectArea(d) + RectArea(r)) {
            r = bounds;
            dirty_[i] = dirty_.back();
            dirty_.pop_back();
            coalesced_ = true;
            i = 0;
            continue;
        }
        ++i;
    }
    if (dirty_.size() < MaxDirty) {
        dirty_.push_back(r);
        return;
    }
    // Full: grow the rectangle whose bounds with r grow least.
    size_t best = 0;
    int64_t bestGrowth = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < dirty_.size(); ++i) {
        const int64_t growth = RectArea(RectBounds(dirty_[i], r)) - RectArea(dirty_[i]);
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    dirty_[best] = RectBounds(dirty_[best], r);
    coalesced_ = true;
}

void SimulatedDesktopDamage::AddMove(const RECT& source, const RECT& destination) {
    if (RectEmpty(source)) return;
    if (moves_.size() == MaxMoves) FoldMovesIntoDirty();
    // Dirt inside the source is not in the previous frame either: after the
    // move it sits at the destination.
    const LONG dx = destination.left - source.left;
    const LONG dy = destination.top - source.top;
    carried_.clear();
    for (const RECT& d : dirty_) {
        const RECT inside = RectIntersection(d, source);
        if (!RectEmpty(inside)) carried_.push_back(RectOffset(inside, dx, dy));
    }
    for (const RECT& c : carried_) AddDirty(c);
    moves_.push_back(DamageMove{source, destination});
}

void SimulatedDesktopDamage::FoldMovesIntoDirty() {
    // Without its moves the previous frame differs from the image only where
    // something was painted (already dirty) or a move wrote.
    for (const DamageMove& m : moves_) AddDirty(m.destination);
    moves_.clear();
    coalesced_ = true;
}

}  // namespace platform::sim
