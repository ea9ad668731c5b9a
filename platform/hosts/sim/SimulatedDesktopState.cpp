#include "SimulatedDesktopState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "SimulatedDesktopPattern.h"
#include "SimulatedDesktopRects.h"

namespace platform::sim {
namespace {

// Seed 0 paints the desktop's own background: a gradient with a grid, so the
// demo shows what moves; every other seed paints noise.
uint32_t ContentPixel(const SimulatedOutput& output, uint32_t seed, int32_t x, int32_t y) {
    if (seed != 0) return PatternPixel(seed, x, y);
    const uint32_t blue = output.width ? uint32_t(x) * 255 / output.width : 0;
    const uint32_t green = output.height ? uint32_t(y) * 255 / output.height : 0;
    const uint32_t red = (x % 32 == 0 || y % 32 == 0) ? 0xC0 : 0x30;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

void FillRect(SimulatedOutput& output, const RECT& r, uint32_t seed) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = &output.pixels[size_t(y) * output.width];
        for (LONG x = r.left; x < r.right; ++x) row[x] = ContentPixel(output, seed, x, y);
    }
}

RECT Bounds(const SimulatedOutput& output) { return RECT{0, 0, LONG(output.width), LONG(output.height)}; }

}  // namespace

int64_t SimulatedDesktopState::Now() {
    int64_t ticks = 0;
    const std::shared_ptr<IHost> owner = host.lock();
    if (!owner || !owner->Clock().QueryCounter(ticks)) {
        ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count() / 100;
    }
    // 0 means "no update" in frame information.
    return std::max<int64_t>(ticks, 1);
}

std::chrono::nanoseconds SimulatedDesktopState::WaitDuration(uint32_t milliseconds) {
    const std::shared_ptr<IHost> owner = host.lock();
    if (!owner) return std::chrono::milliseconds(milliseconds);
    return owner->Clock().WaitDuration(milliseconds);
}

uint64_t SimulatedDesktopState::HostGeneration() {
    const std::shared_ptr<IHost> owner = host.lock();
    return owner ? owner->Outputs().LayoutGeneration() : 0;
}

SimulatedOutput* SimulatedDesktopState::FindOutput(uint64_t id) {
    for (SimulatedOutput& output : outputs) {
        if (output.id == id) return &output;
    }
    return nullptr;
}

int32_t SimulatedDesktopState::OutputIndexAt(POINT p) const {
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (RectContainsPoint(outputs[i].desc.desktop, p)) return int32_t(i);
    }
    return -1;
}

void SimulatedDesktopState::ReplaceOutputs(const std::vector<HostOutputDesc>& descs) {
    std::vector<SimulatedOutput> next(descs.size());
    for (size_t i = 0; i < descs.size(); ++i) {
        SimulatedOutput& output = next[i];
        output.id = nextOutputId_++;
        output.desc = descs[i];
        output.width = uint32_t(std::max<int64_t>(RectWidth(descs[i].desktop), 0));
        output.height = uint32_t(std::max<int64_t>(RectHeight(descs[i].desktop), 0));
        // An output that keeps its name and size keeps its picture.
        auto same = std::find_if(outputs.begin(), outputs.end(), [&](const SimulatedOutput& old) {
            return old.desc.name == output.desc.name && old.width == output.width && old.height == output.height &&
                   !old.pixels.empty();
        });
        if (same != outputs.end()) {
            output.pixels = std::move(same->pixels);
            output.streamBox = same->streamBox;
            output.streamDx = same->streamDx;
            output.streamDy = same->streamDy;
            output.streamTick = same->streamTick;
            output.streamDue = same->streamDue;
        } else {
            InitialiseImage(output);
        }
    }
    outputs = std::move(next);
}

void SimulatedDesktopState::InitialiseImage(SimulatedOutput& output) {
    output.pixels.assign(size_t(output.width) * output.height, 0);
    FillRect(output, Bounds(output), 0);
}

void SimulatedDesktopState::LoseAllFeeds() {
    for (DuplicationFeed* feed : feeds) feed->lost = true;
    changed.notify_all();
}

void SimulatedDesktopState::ImageChanged(SimulatedOutput& output) {
    const int64_t now = Now();
    for (DuplicationFeed* feed : feeds) {
        if (feed->outputId != output.id) continue;
        ++feed->accumulatedFrames;
        feed->lastPresentTime = now;
    }
    changed.notify_all();
}

void SimulatedDesktopState::Paint(SimulatedOutput& output, const RECT& rect, uint32_t seed) {
    const RECT r = RectIntersection(rect, Bounds(output));
    if (RectEmpty(r)) return;
    FillRect(output, r, seed);
    for (DuplicationFeed* feed : feeds) {
        if (feed->outputId == output.id) feed->damage.AddDirty(r);
    }
    ImageChanged(output);
}

void SimulatedDesktopState::Move(SimulatedOutput& output, const RECT& source, POINT destination,
                                 uint32_t uncoveredSeed) {
    const RECT bounds = Bounds(output);
    const RECT src = RectIntersection(source, bounds);
    const LONG dx = destination.x - source.left;
    const LONG dy = destination.y - source.top;
    if (RectEmpty(src) || (dx == 0 && dy == 0)) return;
    // The part that stays on the output after the move, and where it came from.
    const RECT dst = RectIntersection(RectOffset(src, dx, dy), bounds);
    const RECT from = RectOffset(dst, -dx, -dy);
    if (!RectEmpty(dst)) {
        const size_t rowPixels = size_t(RectWidth(dst));
        moveScratch_.resize(rowPixels * size_t(RectHeight(dst)));
        for (LONG y = from.top; y < from.bottom; ++y) {
            std::memcpy(&moveScratch_[size_t(y - from.top) * rowPixels],
                        &output.pixels[size_t(y) * output.width + size_t(from.left)], rowPixels * 4);
        }
        for (LONG y = dst.top; y < dst.bottom; ++y) {
            std::memcpy(&output.pixels[size_t(y) * output.width + size_t(dst.left)],
                        &moveScratch_[size_t(y - dst.top) * rowPixels], rowPixels * 4);
        }
    }
    uncoveredScratch_.clear();
    RectSubtract(src, dst, [&](const RECT& piece) { uncoveredScratch_.push_back(piece); });
    for (const RECT& piece : uncoveredScratch_) FillRect(output, piece, uncoveredSeed);
    for (DuplicationFeed* feed : feeds) {
        if (feed->outputId != output.id) continue;
        if (!RectEmpty(dst)) feed->damage.AddMove(from, dst);
        for (const RECT& piece : uncoveredScratch_) feed->damage.AddDirty(piece);
    }
    ImageChanged(output);
}

void SimulatedDesktopState::PointerChangedOn(int32_t outputIndex) {
    if (outputIndex < 0) return;
    const uint64_t id = outputs[size_t(outputIndex)].id;
    const int64_t now = Now();
    for (DuplicationFeed* feed : feeds) {
        if (feed->outputId != id) continue;
        feed->pointerPending = true;
        feed->lastMouseUpdateTime = now;
    }
    changed.notify_all();
}

void SimulatedDesktopState::MovePointer(POINT hotSpot) {
    const int32_t left = OutputIndexAt(pointer.hotSpot);
    pointer.hotSpot = hotSpot;
    const int32_t entered = OutputIndexAt(hotSpot);
    // The output the pointer leaves reports it gone.
    PointerChangedOn(left);
    if (entered != left) PointerChangedOn(entered);
}

void SimulatedDesktopState::ShowPointer(bool shown) {
    if (pointer.shown == shown) return;
    pointer.shown = shown;
    PointerChangedOn(OutputIndexAt(pointer.hotSpot));
}

void SimulatedDesktopState::SetPointerShape(HostPointerShape shape) {
    pointer.shape = std::move(shape);
    ++pointer.shapeVersion;
    PointerChangedOn(OutputIndexAt(pointer.hotSpot));
}

int64_t SimulatedDesktopState::TicksUntilStreamStep(SimulatedOutput& output) {
    if (streamPeriodTicks == 0) return 0;
    const int64_t now = Now();
    if (now < output.streamDue) return output.streamDue - now;
    // A late step books the next one a whole period on, never a burst to catch up.
    const int64_t next = output.streamDue + streamPeriodTicks;
    output.streamDue = next > now ? next : now + streamPeriodTicks;
    return 0;
}

void SimulatedDesktopState::StreamStep(SimulatedOutput& output) {
    if (output.width < 4 || output.height < 4) {
        Paint(output, Bounds(output), ++output.streamTick);
        return;
    }
    const LONG w = LONG(output.width);
    const LONG h = LONG(output.height);
    if (RectEmpty(output.streamBox)) {
        output.streamBox = RECT{w / 8, h / 8, w / 8 + w / 4, h / 8 + h / 4};
        output.streamDx = std::max<LONG>(1, w / 160);
        output.streamDy = std::max<LONG>(1, h / 200);
        Paint(output, output.streamBox, 0xB0Bu);
    }
    RECT& box = output.streamBox;
    if (box.left + output.streamDx < 0 || box.right + output.streamDx > w) output.streamDx = -output.streamDx;
    if (box.top + output.streamDy < 0 || box.bottom + output.streamDy > h) output.streamDy = -output.streamDy;
    const POINT to{box.left + output.streamDx, box.top + output.streamDy};
    Move(output, box, to, 0);
    box = RectOffset(box, to.x - box.left, to.y - box.top);
    ++output.streamTick;
    // A small ticking area, as a clock in a corner would be.
    Paint(output, RECT{0, 0, std::min<LONG>(w, 24), std::min<LONG>(h, 12)}, output.streamTick);
    if (!outputs.empty() && &output == &outputs.front()) {
        RECT all = outputs.front().desc.desktop;
        for (const SimulatedOutput& o : outputs) all = RectBounds(all, o.desc.desktop);
        const double angle = output.streamTick * 0.03;
        const double cx = (double(all.left) + all.right) / 2;
        const double cy = (double(all.top) + all.bottom) / 2;
        MovePointer(POINT{LONG(cx + std::cos(angle) * RectWidth(all) * 0.4),
                          LONG(cy + std::sin(angle) * RectHeight(all) * 0.4)});
    }
}

void SimulatedDesktopState::InitialiseFeed(DuplicationFeed& feed, const SimulatedOutput& output) {
    const int64_t now = Now();
    feed.outputId = output.id;
    feed.damage.Clear();
    feed.damage.AddDirty(Bounds(output));
    feed.accumulatedFrames = 1;
    feed.lastPresentTime = now;
    feed.pointerPending = true;
    feed.lastMouseUpdateTime = now;
    feed.shapeVersionSent = 0;
}

}  // namespace platform::sim
