#include "ScreencopyDuplication.h"

#include "WaylandProtocols.h"
#include "hosts/toolkit/ChangedTiles.h"
#include "hosts/toolkit/DirtyRectBounds.h"
#include "hosts/toolkit/OpaqueBgra.h"


namespace platform::wayland {

namespace {

// How long opening waits for the compositor to describe the first frame.
constexpr std::chrono::seconds kOpenTimeout{5};

ScreencopyDuplication& Of(void* data) { return *static_cast<ScreencopyDuplication*>(data); }

const zwlr_screencopy_frame_v1_listener kFrameListener{
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
        Of(data).OnBuffer(format, width, height, stride);
    },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) { Of(data).OnFlags(flags); },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { Of(data).OnReady(); },
    [](void* data, zwlr_screencopy_frame_v1*) { Of(data).OnFailed(); },
    [](void* data, zwlr_screencopy_frame_v1*, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        Of(data).OnDamage(x, y, width, height);
    },
    [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*) { Of(data).OnBufferDone(); },
};

}  // namespace

HRESULT ScreencopyDuplication::Open(const std::string& displayName, const std::string& outputName,
                                    uint32_t frameWidth, uint32_t frameHeight,
                                    std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration,
                                    uint64_t openedGeneration, IHostClock& clock,
                                    std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    auto connection = WaylandConnection::Open(displayName);
    if (!connection) return E_ACCESSDENIED;
    std::unique_ptr<ScreencopyDuplication> created(new ScreencopyDuplication(
        std::move(connection), outputName, std::move(layoutGeneration), openedGeneration, clock));
    if (!created->globals_.Bind(*created->connection_)) return E_ACCESSDENIED;
    if (created->globals_.Screencopy() == nullptr || created->globals_.Shm() == nullptr) return DXGI_ERROR_UNSUPPORTED;
    created->output_ = created->globals_.Find(outputName);
    if (created->output_ == nullptr) return E_ACCESSDENIED;
    created->globalChanges_ = created->globals_.Changes();
    // A flipped transform mirrors the desktop's columns: on a quarter-turned
    // panel those are its rows.
    const int32_t transform = created->output_->current.transform;
    created->flipsRows_ = TransformIsFlipped(transform) && (transform & 1) != 0;
    created->flipsColumns_ = TransformIsFlipped(transform) && (transform & 1) == 0;

    // The first frame tells the size of every frame.
    created->RequestFrame();
    const auto deadline = std::chrono::steady_clock::now() + kOpenTimeout;
    ScreencopyDuplication& opened = *created;
    opened.connection_->DispatchUntil([&opened] { return opened.stage_ != Stage::Announcing; }, deadline);
    if (opened.unreadable_) return DXGI_ERROR_UNSUPPORTED;
    if (opened.stage_ != Stage::Copying || opened.Lost()) return E_ACCESSDENIED;
    opened.bufferWidth_ = opened.offer_.width;
    opened.bufferHeight_ = opened.offer_.height;
    const bool ownSize = frameWidth == 0 || frameHeight == 0;
    opened.frameWidth_ = ownSize ? opened.bufferWidth_ : frameWidth;
    opened.frameHeight_ = ownSize ? opened.bufferHeight_ : frameHeight;
    if (opened.frameWidth_ != opened.bufferWidth_ || opened.frameHeight_ != opened.bufferHeight_) {
        opened.scale_ = std::make_unique<WaylandFrameScale>(opened.bufferWidth_, opened.bufferHeight_,
                                                            opened.frameWidth_, opened.frameHeight_);
    }
    opened.offersStorage_ = !opened.scale_ && !opened.flipsRows_ && !opened.flipsColumns_ &&
                            ShmFormatIsBgrx(opened.buffer_->Format());
    duplication = std::move(created);
    return S_OK;
}

ScreencopyDuplication::ScreencopyDuplication(std::unique_ptr<WaylandConnection> connection, std::string outputName,
                                             std::shared_ptr<const std::atomic<uint64_t>> layoutGeneration,
                                             uint64_t openedGeneration, IHostClock& clock)
    : connection_(std::move(connection)),
      outputName_(std::move(outputName)),
      layoutGeneration_(std::move(layoutGeneration)),
      openedGeneration_(openedGeneration),
      clock_(clock) {}

ScreencopyDuplication::~ScreencopyDuplication() { DropFrame(); }

void ScreencopyDuplication::GetFrameSize(uint32_t& width, uint32_t& height) {
    width = frameWidth_;
    height = frameHeight_;
}

SharedPixelBlock ScreencopyDuplication::FrameStorage() {
    if (!offersStorage_) return {};
    return SharedPixelBlock{PixelBlock{buffer_->Pixels(), buffer_->Stride(), frameWidth_, frameHeight_},
                            buffer_->Mapping()};
}

bool ScreencopyDuplication::WritesInPlace(const PixelBlock& target) const {
    return offersStorage_ && target.data == buffer_->Pixels() && target.rowPitch == buffer_->Stride();
}

bool ScreencopyDuplication::Lost() const {
    if (connection_->Broken() || globals_.Changes() != globalChanges_) return true;
    if (layoutGeneration_->load() != openedGeneration_) return true;
    // A frame of another size means another mode.
    return bufferWidth_ != 0 && offer_.usable && (offer_.width != bufferWidth_ || offer_.height != bufferHeight_);
}

int64_t ScreencopyDuplication::Now() {
    int64_t ticks = 0;
    clock_.QueryCounter(ticks);
    return ticks;
}

void ScreencopyDuplication::RequestFrame() {
    offer_ = Offer{};
    damage_.clear();
    yInverted_ = false;
    frame_ = zwlr_screencopy_manager_v1_capture_output(globals_.Screencopy(), 1, output_->output);
    zwlr_screencopy_frame_v1_add_listener(frame_, &kFrameListener, this);
    stage_ = Stage::Announcing;
}

void ScreencopyDuplication::DropFrame() {
    if (frame_ != nullptr) zwlr_screencopy_frame_v1_destroy(frame_);
    frame_ = nullptr;
    stage_ = Stage::Idle;
}

void ScreencopyDuplication::OnBuffer(uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
    if (!offer_.usable && ShmFormatReadable(format)) offer_ = Offer{format, width, height, stride, true};
    // Before version 3 the one buffer event is the whole announcement.
    if (globals_.ScreencopyVersion() < 3) OnBufferDone();
}

void ScreencopyDuplication::OnBufferDone() {
    if (stage_ != Stage::Announcing) return;
    if (!offer_.usable) {
        unreadable_ = true;
        stage_ = Stage::Failed;
        return;
    }
    if (Lost()) {
        stage_ = Stage::Failed;
        return;
    }
    if (!buffer_ || !buffer_->Fits(offer_.width, offer_.height, offer_.stride, offer_.format)) {
        // A texture lies over the offered buffer: another one means another duplication.
        if (offersStorage_) {
            stage_ = Stage::Failed;
            return;
        }
        buffer_ = WaylandShmBuffer::Create(globals_.Shm(), offer_.width, offer_.height, offer_.stride, offer_.format);
        if (!buffer_) {
            stage_ = Stage::Failed;
            return;
        }
    }
    // The first frame is copied at once; later ones wait for a change.
    if (firstFrame_ || globals_.ScreencopyVersion() < 2) {
        zwlr_screencopy_frame_v1_copy(frame_, buffer_->Get());
    } else {
        zwlr_screencopy_frame_v1_copy_with_damage(frame_, buffer_->Get());
    }
    stage_ = Stage::Copying;
}

void ScreencopyDuplication::OnFlags(uint32_t flags) {
    yInverted_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void ScreencopyDuplication::OnDamage(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const auto clamp = [](uint64_t value) { return static_cast<LONG>(std::min<uint64_t>(value, 1u << 20)); };
    damage_.push_back(RECT{clamp(x), clamp(y), clamp(uint64_t{x} + width), clamp(uint64_t{y} + height)});
}

HRESULT ScreencopyDuplication::AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                                                HostFrame& frame) {
    if (frameHeld_) return DXGI_ERROR_INVALID_CALL;
    if (target.data == nullptr || target.width != frameWidth_ || target.height != frameHeight_ ||
        target.rowPitch < frameWidth_ * 4) {
        return E_INVALIDARG;
    }
    frame.Clear();  // the protocol never says that something moved

    const auto deadline = std::chrono::steady_clock::now() + clock_.WaitDuration(timeoutMilliseconds);
    for (;;) {
        if (Lost()) return DXGI_ERROR_ACCESS_LOST;
        if (stage_ == Stage::Idle) RequestFrame();
        connection_->DispatchUntil(
            [this] { return stage_ == Stage::Ready || stage_ == Stage::Failed || Lost(); }, deadline);
        if (Lost()) return DXGI_ERROR_ACCESS_LOST;
        // The output went away or changed under the frame.
        if (stage_ == Stage::Failed) return DXGI_ERROR_ACCESS_LOST;
        if (stage_ != Stage::Ready) return DXGI_ERROR_WAIT_TIMEOUT;

        const bool inPlace = WritesInPlace(target);
        if (inPlace) {
            TakeInPlace(target, frame.dirty);
        } else {
            CopyInto(target, frame.dirty);
        }
        if (!firstFrame_) {
            toolkit::BoundDirtyRects(frame.dirty, static_cast<LONG>(frameWidth_), static_cast<LONG>(frameHeight_));
        }
        const bool first = firstFrame_;
        firstFrame_ = false;
        DropFrame();
        if (frame.dirty.empty() && !first) continue;
        // A copied frame's next request waits in the compositor while the
        // engine works on this one; one written in place must not be
        // overwritten before ReleaseFrame.
        if (!inPlace) {
            RequestFrame();
            connection_->Flush();
        }

        frame.lastPresentTime = Now();
        frame.accumulatedFrames = 1;
        if (first) {
            // The compositor draws the cursor into the frames: ours stays hidden.
            frame.lastMouseUpdateTime = frame.lastPresentTime;
            frame.pointer.Visible = FALSE;
        }
        frameHeld_ = true;
        return S_OK;
    }
}

void ScreencopyDuplication::ReleaseFrame() {
    frameHeld_ = false;
    if (stage_ != Stage::Idle || Lost()) return;
    RequestFrame();
    connection_->Flush();
}

void ScreencopyDuplication::TakeInPlace(const PixelBlock& target, std::vector<RECT>& dirty) {
    dirty.clear();
    const RECT whole{0, 0, static_cast<LONG>(frameWidth_), static_cast<LONG>(frameHeight_)};
    const ConstPixelBlock pixels{target.data, target.rowPitch, target.width, target.height};
    // The damage is where the compositor wrote, rows perhaps bottom first.
    const toolkit::SourceImage written{pixels, toolkit::ByteOrder::BGRX, yInverted_, false};
    std::vector<RECT>& damaged = damagedInFrame_;
    damaged.clear();
    for (const RECT& rect : damage_) {
        const RECT inFrame = toolkit::SourceRectToTarget(written, rect);
        if (inFrame.right > inFrame.left) damaged.push_back(inFrame);
    }
    if (yInverted_) FlipRowsInPlace(target);
    const toolkit::SourceImage image{pixels, toolkit::ByteOrder::BGRX, false, false};
    // Without damage (a compositor older than copy_with_damage) every frame is new.
    if (firstFrame_ || damage_.empty()) damaged.assign(1, whole);

    // A change of the whole output is taken as it is.
    const bool wholeFrame = damaged.size() == 1 && damaged[0].left == 0 && damaged[0].top == 0 &&
                            damaged[0].right == whole.right && damaged[0].bottom == whole.bottom;
    if (wholeFrame) {
        dirty = damaged;
        previousCurrent_ = false;
        partialRun_ = 0;
        return;
    }
    // A smaller box may be one around changes far apart: what really changed
    // is found by comparing with the frame before. Keeping that frame costs
    // a whole copy, worth it only once smaller boxes follow each other: while
    // they alternate with whole changes (a video playing beside a small
    // change), the box is taken as it is.
    ++partialRun_;
    if (!previousCurrent_) {
        dirty = damaged;
        if (partialRun_ < 2) return;
        previous_.resize(size_t{frameWidth_} * frameHeight_ * 4);
        toolkit::CopyOpaque(image, whole, PixelBlock{previous_.data(), frameWidth_ * 4, frameWidth_, frameHeight_});
        previousCurrent_ = true;
        return;
    }
    const PixelBlock previous{previous_.data(), frameWidth_ * 4, frameWidth_, frameHeight_};
    for (const RECT& rect : damaged) toolkit::CopyChangedTiles(image, rect, previous, dirty, tiles_);
}

void ScreencopyDuplication::CopyInto(const PixelBlock& target, std::vector<RECT>& dirty) {
    const toolkit::SourceImage image =
        ShmFrameImage(ConstPixelBlock{buffer_->Pixels(), buffer_->Stride(), buffer_->Width(), buffer_->Height()},
                      buffer_->Format(), yInverted_ != flipsRows_, flipsColumns_);
    // A magnified output is copied at its own size first.
    const PixelBlock copyTarget = scale_ ? scale_->Source() : target;
    std::vector<RECT>& copied = scale_ ? copied_ : dirty;
    copied.clear();
    if (firstFrame_) {
        copied.push_back(RECT{0, 0, static_cast<LONG>(bufferWidth_), static_cast<LONG>(bufferHeight_)});
        toolkit::CopyOpaque(image, copied.front(), copyTarget);
    } else {
        // The damage may be one box around changes far apart: what
        // really changed is found by comparing with the last frame.
        for (const RECT& damaged : damage_) {
            const RECT rect = toolkit::SourceRectToTarget(image, damaged);
            if (rect.right > rect.left) toolkit::CopyChangedTiles(image, rect, copyTarget, copied, tiles_);
        }
    }
    if (!scale_) return;
    dirty.clear();
    for (const RECT& changed : copied) {
        const RECT rect = scale_->TargetRect(changed);
        if (rect.right <= rect.left) continue;
        scale_->Scale(rect, target);
        dirty.push_back(rect);
    }
}

}  // namespace platform::wayland
