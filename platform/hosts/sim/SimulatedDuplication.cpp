#include "SimulatedDuplication.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "SimulatedDesktopRects.h"

namespace platform::sim {

namespace {

// Garbage for the fourth byte of each stored pixel, different per place and
// write, never all 0xFF.
uint8_t PaddingByte(size_t place, uint32_t write) {
    return static_cast<uint8_t>((place * 2654435761u + write * 40503u) >> 13) & 0x7F;
}

}  // namespace

SimulatedDuplication::SimulatedDuplication(std::shared_ptr<SimulatedDesktopState> state, uint32_t outputIndex,
                                           uint64_t layoutGeneration, bool bornLost)
    : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    feed_.layoutGeneration = layoutGeneration;
    if (outputIndex < state_->outputs.size()) {
        const SimulatedOutput& output = state_->outputs[outputIndex];
        rotation_ = output.desc.rotation;
        width_ = std::max(output.width, 1u);
        height_ = std::max(output.height, 1u);
        state_->InitialiseFeed(feed_, output);
    }
    feed_.lost = bornLost || outputIndex >= state_->outputs.size();
    state_->feeds.push_back(&feed_);
    if (state_->frameStorage) MakeStorage();
}

void SimulatedDuplication::MakeStorage() {
    uint32_t width = 0;
    uint32_t height = 0;
    GetFrameSize(width, height);
    // Rows padded past the pixels (and not to 64 bytes), so that readers
    // assuming the device's own pitch show up.
    const uint32_t pitch = width * 4 + 12;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t{pitch} * height);
    for (size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = PaddingByte(i, 0);
    storage_.pixels = PixelBlock{bytes->data(), pitch, width, height};
    storage_.owner = std::move(bytes);
}

HRESULT OpenSimulatedDuplication(const std::shared_ptr<SimulatedDesktopState>& state, uint32_t outputIndex,
                                 uint64_t layoutGeneration, std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    {
        std::lock_guard lock(state->mutex);
        if (state->duplicationFailures > 0) {
            --state->duplicationFailures;
            return state->duplicationFailure;
        }
    }
    // An output object from an older layout still duplicates, but its
    // duplication has lost access from the start. The desktop replaces its
    // outputs before the host publishes the new generation, so an index past
    // them under a current generation is such an output too.
    const bool stale = state->HostGeneration() != layoutGeneration;
    duplication = std::make_unique<SimulatedDuplication>(state, outputIndex, layoutGeneration, stale);
    return S_OK;
}

SimulatedDuplication::~SimulatedDuplication() {
    std::lock_guard lock(state_->mutex);
    auto& feeds = state_->feeds;
    feeds.erase(std::remove(feeds.begin(), feeds.end(), &feed_), feeds.end());
}

void SimulatedDuplication::GetFrameSize(uint32_t& width, uint32_t& height) {
    const PanelMapping mapping(rotation_, width_, height_);
    width = mapping.FrameWidth();
    height = mapping.FrameHeight();
}

HRESULT SimulatedDuplication::AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                                               HostFrame& frame) {
    const bool stale = state_->HostGeneration() != feed_.layoutGeneration;
    std::unique_lock lock(state_->mutex);
    if (stale) feed_.lost = true;
    if (feed_.lost) return DXGI_ERROR_ACCESS_LOST;
    if (feed_.held) return DXGI_ERROR_INVALID_CALL;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    GetFrameSize(frameWidth, frameHeight);
    if (target.data == nullptr || target.width != frameWidth || target.height != frameHeight ||
        target.rowPitch < frameWidth * 4) {
        return E_INVALIDARG;
    }
    // Waits for news (or an unpaced stream) until the time-out; true when
    // there is a frame. A paced stream's next step is waited for with a
    // time-out of its own.
    auto ready = [this] { return feed_.lost || feed_.HasNews() || state_->streaming; };
    auto news = [this] { return feed_.lost || feed_.HasNews(); };
    const auto deadline =
        std::chrono::steady_clock::now() +
        (timeoutMilliseconds == INFINITE ? std::chrono::nanoseconds(0) : state_->WaitDuration(timeoutMilliseconds));
    for (;;) {
        SimulatedOutput* output = state_->FindOutput(feed_.outputId);
        if (feed_.lost || output == nullptr) {
            feed_.lost = true;
            return DXGI_ERROR_ACCESS_LOST;
        }
        int64_t ticksToStep = 0;
        if (!feed_.HasNews() && state_->streaming) {
            ticksToStep = state_->TicksUntilStreamStep(*output);
            if (ticksToStep == 0) state_->StreamStep(*output);
        }
        if (feed_.HasNews()) {
            BuildFrame(*output, int32_t(output - state_->outputs.data()), target, frame);
            feed_.held = true;
            return S_OK;
        }
        if (ticksToStep == 0) {
            if (timeoutMilliseconds == INFINITE) {
                state_->changed.wait(lock, ready);
            } else if (!state_->changed.wait_until(lock, deadline, ready)) {
                return DXGI_ERROR_WAIT_TIMEOUT;
            }
            continue;
        }
        const auto stepMilliseconds = static_cast<uint32_t>((ticksToStep + 9'999) / 10'000);
        auto until = std::chrono::steady_clock::now() + state_->WaitDuration(stepMilliseconds);
        if (timeoutMilliseconds != INFINITE) until = std::min(until, deadline);
        if (!state_->changed.wait_until(lock, until, news) && timeoutMilliseconds != INFINITE &&
            std::chrono::steady_clock::now() >= deadline) {
            return DXGI_ERROR_WAIT_TIMEOUT;
        }
    }
}

void SimulatedDuplication::ReleaseFrame() {
    std::lock_guard lock(state_->mutex);
    feed_.held = false;
}

void SimulatedDuplication::BuildFrame(const SimulatedOutput& output, int32_t outputIndex,
                                      const PixelBlock& target, HostFrame& frame) {
    const PanelMapping mapping(rotation_, width_, height_);
    const SimulatedDesktopDamage& damage = feed_.damage;
    frame.lastPresentTime = feed_.accumulatedFrames > 0 ? feed_.lastPresentTime : 0;
    frame.accumulatedFrames = feed_.accumulatedFrames;
    frame.rectsCoalesced = damage.Coalesced();
    frame.moves.clear();
    frame.dirty.clear();
    for (const DamageMove& move : damage.Moves()) {
        const RECT source = mapping.ToFrame(move.source);
        frame.moves.push_back(DXGI_OUTDUPL_MOVE_RECT{POINT{source.left, source.top}, mapping.ToFrame(move.destination)});
        CopyToTarget(output, move.destination, target);
    }
    for (const RECT& dirty : damage.Dirty()) {
        frame.dirty.push_back(mapping.ToFrame(dirty));
        CopyToTarget(output, dirty, target);
    }

    const SimulatedPointer& pointer = state_->pointer;
    const bool visible = pointer.shown && state_->OutputIndexAt(pointer.hotSpot) == outputIndex;
    // The position is the shape's top-left corner, relative to the output.
    frame.pointer.Position = POINT{pointer.hotSpot.x - pointer.shape.info.HotSpot.x - output.desc.desktop.left,
                                   pointer.hotSpot.y - pointer.shape.info.HotSpot.y - output.desc.desktop.top};
    frame.pointer.Visible = visible ? TRUE : FALSE;
    frame.lastMouseUpdateTime = feed_.pointerPending ? feed_.lastMouseUpdateTime : 0;
    frame.shapeChanged = feed_.pointerPending && visible && !pointer.shape.bytes.empty() &&
                         feed_.shapeVersionSent != pointer.shapeVersion;
    if (frame.shapeChanged) {
        frame.shape.info = pointer.shape.info;
        frame.shape.bytes.assign(pointer.shape.bytes.begin(), pointer.shape.bytes.end());
        feed_.shapeVersionSent = pointer.shapeVersion;
    }

    feed_.damage.Clear();
    feed_.accumulatedFrames = 0;
    feed_.lastPresentTime = 0;
    feed_.pointerPending = false;
}

void SimulatedDuplication::CopyToTarget(const SimulatedOutput& output, const RECT& rect,
                                        const PixelBlock& target) {
    const PanelMapping mapping(rotation_, width_, height_);
    // Our own storage does not keep the fourth byte.
    const bool padded = target.data == storage_.pixels.data;
    ++paddedWrites_;
    auto pad = [&](uint8_t* pixel) {
        if (padded) pixel[3] = PaddingByte(size_t(pixel - target.data), paddedWrites_);
    };
    if (rotation_ != DXGI_MODE_ROTATION_ROTATE90 && rotation_ != DXGI_MODE_ROTATION_ROTATE180 &&
        rotation_ != DXGI_MODE_ROTATION_ROTATE270) {
        const size_t bytes = size_t(RectWidth(rect)) * 4;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            uint8_t* to = target.data + size_t(y) * target.rowPitch + size_t(rect.left) * 4;
            std::memcpy(to, &output.pixels[size_t(y) * output.width + size_t(rect.left)], bytes);
            for (size_t i = 0; padded && i < bytes; i += 4) pad(to + i);
        }
        return;
    }
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const uint32_t* row = &output.pixels[size_t(y) * output.width];
        for (LONG x = rect.left; x < rect.right; ++x) {
            int32_t fx = 0;
            int32_t fy = 0;
            mapping.ToFrame(x, y, fx, fy);
            uint8_t* to = target.data + size_t(fy) * target.rowPitch + size_t(fx) * 4;
            std::memcpy(to, &row[x], 4);
            pad(to);
        }
    }
}

}  // namespace platform::sim
