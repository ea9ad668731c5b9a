#include "PipeWireDuplication.h"

#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include <spa/buffer/meta.h>

#include "BufferContents.h"
#include "PipeWireLibrary.h"
#include "hosts/toolkit/ImageScale.h"
#include "hosts/toolkit/OpaqueBgra.h"

namespace platform::portal {

namespace {

// More pieces than this are copied as the whole frame.
constexpr size_t kMaxDirtyRects = 64;
// A stream that agreed on cursor metadata and carried this many images
// without a cursor (a second of a busy desktop, minutes of an idle one)
// does not send one: its compositor only offered the metadata.
constexpr uint32_t kImagesWithoutCursor = 60;

int Milliseconds(std::chrono::steady_clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, 60'000));
}

class DmaBufRead {
public:
    explicit DmaBufRead(const spa_data& data) : fd_(data.type == SPA_DATA_DmaBuf ? static_cast<int>(data.fd) : -1) {
        Sync(DMA_BUF_SYNC_START);
    }
    DmaBufRead(const DmaBufRead&) = delete;
    DmaBufRead& operator=(const DmaBufRead&) = delete;
    ~DmaBufRead() { Sync(DMA_BUF_SYNC_END); }

private:
    void Sync(uint64_t when) {
        if (fd_ < 0) return;
        dma_buf_sync sync{when | DMA_BUF_SYNC_READ};
        ioctl(fd_, DMA_BUF_IOCTL_SYNC, &sync);
    }
    int fd_;
};

bool Corrupted(const spa_buffer& buffer) {
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
    return header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
}

}  // namespace

HRESULT PipeWireDuplication::Open(PipeWireStreamTarget target, IHostClock& clock,
                                  std::unique_ptr<IHostDuplication>& duplication) {
    duplication.reset();
    EnsurePipeWireInitialized();
    std::unique_ptr<PipeWireDuplication> opening(new PipeWireDuplication(std::move(target), clock));
    if (!opening->Connect()) return E_ACCESSDENIED;
    // Ready once it streams; a source that stays paused is taken once its
    // format and buffers are agreed.
    const auto deadline = std::chrono::steady_clock::now() + opening->target_.negotiationTimeout;
    while (!opening->streaming_ && !opening->ended_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        opening->Iterate(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
    if (!opening->formatKnown_ || opening->buffers_ == 0) return E_ACCESSDENIED;
    if (opening->ended_ || opening->formatChanged_) return E_ACCESSDENIED;
    if (opening->target_.frameWidth == 0 || opening->target_.frameHeight == 0) {
        opening->target_.frameWidth = opening->format_.width;
        opening->target_.frameHeight = opening->format_.height;
    }
    duplication = std::move(opening);
    return S_OK;
}

PipeWireDuplication::PipeWireDuplication(PipeWireStreamTarget target, IHostClock& clock)
    : target_(std::move(target)), clock_(clock) {
    pendingDirty_.reserve(kMaxDirtyRects);
}

PipeWireDuplication::~PipeWireDuplication() {
    // Our own going is no end of the stream for the others of the session.
    if (stream_ != nullptr) {
        spa_hook_remove(&streamListener_);
        pw_stream_destroy(stream_);
    }
    if (core_ != nullptr) {
        spa_hook_remove(&coreListener_);
        pw_core_disconnect(core_);
    }
    if (context_ != nullptr) pw_context_destroy(context_);
    if (loop_ != nullptr) pw_loop_destroy(loop_);
    if (target_.remoteFd >= 0) close(target_.remoteFd);
}

bool PipeWireDuplication::Connect() {
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = &PipeWireDuplication::OnCoreError;
        return events;
    }();
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = &PipeWireDuplication::OnStateChanged;
        events.param_changed = &PipeWireDuplication::OnParamChanged;
        events.add_buffer = [](void* self, pw_buffer*) { ++static_cast<PipeWireDuplication*>(self)->buffers_; };
        events.remove_buffer = [](void* self, pw_buffer*) { --static_cast<PipeWireDuplication*>(self)->buffers_; };
        return events;
    }();
    loop_ = pw_loop_new(nullptr);
    if (loop_ == nullptr) return false;
    {
        // Every capture thread opens its stream at the same time.
        std::lock_guard lock(PipeWireContextMutex());
        context_ = pw_context_new(loop_, nullptr, 0);
        if (context_ == nullptr) return false;
        if (target_.remoteFd >= 0) {
            // The core owns the descriptor from here on, on success and failure alike.
            const int fd = target_.remoteFd;
            target_.remoteFd = -1;
            core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
        } else {
            core_ = pw_context_connect(context_, nullptr, 0);
        }
    }
    if (core_ == nullptr) return false;
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
    pw_properties* properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    stream_ = pw_stream_new(core_, "Velmar Skyrift", properties);
    if (stream_ == nullptr) return false;
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(paramSpace_, sizeof paramSpace_);
    const spa_pod* params[1] = {BuildFormatOffer(builder)};
    // Never linked to another source instead: a stream gone is gone.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_DONT_RECONNECT);
    return pw_stream_connect(stream_, PW_DIRECTION_INPUT, target_.nodeId, flags, params, 1) >= 0;
}

void PipeWireDuplication::Iterate(std::chrono::milliseconds timeout) {
    pw_loop_enter(loop_);
    pw_loop_iterate(loop_, Milliseconds(timeout));
    pw_loop_leave(loop_);
}

void PipeWireDuplication::End() {
    ended_ = true;
    if (target_.streamEnded) target_.streamEnded->store(true);
}

void PipeWireDuplication::OnStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*) {
    auto& duplication = *static_cast<PipeWireDuplication*>(self);
    switch (state) {
        case PW_STREAM_STATE_ERROR:
        case PW_STREAM_STATE_UNCONNECTED: duplication.End(); break;
        case PW_STREAM_STATE_STREAMING: duplication.streaming_ = true; break;
        case PW_STREAM_STATE_PAUSED:
            // Paused before it ever streamed is only the set-up.
            if (duplication.streaming_) duplication.paused_ = true;
            break;
        default: break;
    }
}

void PipeWireDuplication::OnParamChanged(void* self, uint32_t id, const spa_pod* param) {
    auto& duplication = *static_cast<PipeWireDuplication*>(self);
    if (id != SPA_PARAM_Format || param == nullptr) return;
    StreamFormat format;
    if (!ReadStreamFormat(param, format)) {
        duplication.formatChanged_ = true;
        return;
    }
    if (duplication.formatKnown_ &&
        (format.width != duplication.format_.width || format.height != duplication.format_.height ||
         format.order != duplication.format_.order)) {
        duplication.formatChanged_ = true;
        // A monitor turned or given another mode: where the outputs now are
        // only a new session tells.
        const bool resized = format.width != duplication.format_.width || format.height != duplication.format_.height;
        if (resized && duplication.target_.streamEnded) duplication.target_.streamEnded->store(true);
    }
    duplication.format_ = format;
    duplication.formatKnown_ = true;
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(duplication.paramSpace_, sizeof duplication.paramSpace_);
    const spa_pod* params[4] = {};
    const uint32_t count = BuildBufferParams(builder, format, params);
    pw_stream_update_params(duplication.stream_, params, count);
}

void PipeWireDuplication::OnCoreError(void* self, uint32_t id, int, int, const char*) {
    // Errors of the core itself mean the connection is gone.
    if (id == PW_ID_CORE) static_cast<PipeWireDuplication*>(self)->End();
}

void PipeWireDuplication::GetFrameSize(uint32_t& width, uint32_t& height) {
    width = target_.frameWidth;
    height = target_.frameHeight;
}

bool PipeWireDuplication::Lost() const {
    return ended_ || paused_ || formatChanged_ ||
           (target_.layoutGeneration && target_.layoutGeneration->load() != target_.openedGeneration);
}

void PipeWireDuplication::DirtyWhole() {
    wholeDirty_ = true;
    pendingDirty_.clear();
}

void PipeWireDuplication::AddDirty(const RECT& rect) {
    if (wholeDirty_) return;
    const RECT clipped{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
                       std::min<LONG>(rect.right, static_cast<LONG>(format_.width)),
                       std::min<LONG>(rect.bottom, static_cast<LONG>(format_.height))};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return;
    if (pendingDirty_.size() >= kMaxDirtyRects) {
        DirtyWhole();
        return;
    }
    pendingDirty_.push_back(clipped);
}

void PipeWireDuplication::TakeDamage(const spa_buffer& buffer) {
    if (!ReadDamage(buffer, damage_)) {
        DirtyWhole();
        return;
    }
    for (const spa_region& r : damage_) {
        const int64_t right = int64_t{r.position.x} + r.size.width;
        const int64_t bottom = int64_t{r.position.y} + r.size.height;
        AddDirty(RECT{static_cast<LONG>(std::max<int64_t>(r.position.x, INT32_MIN)),
                      static_cast<LONG>(std::max<int64_t>(r.position.y, INT32_MIN)),
                      static_cast<LONG>(std::min<int64_t>(right, INT32_MAX)),
                      static_cast<LONG>(std::min<int64_t>(bottom, INT32_MAX))});
    }
    // Damage metadata without a region says nothing: take everything.
    if (damage_.empty()) DirtyWhole();
}

bool PipeWireDuplication::CopyImage(const spa_buffer& buffer, const PixelBlock& target, HostFrame& frame) {
    const spa_data& data = buffer.datas[0];
    if (data.data == nullptr) return false;
    const uint32_t width = format_.width;
    const uint32_t height = format_.height;
    ImagePlace place;
    if (!LocateImage(buffer, width, height, place)) {
        // Not a whole image: wait for the next one, which then covers everything.
        DirtyWhole();
        return true;
    }
    const DmaBufRead reading(data);
    const toolkit::SourceImage source{place.pixels, place.stride, width, height, format_.order};
    const RECT whole{0, 0, static_cast<LONG>(target.width), static_cast<LONG>(target.height)};
    if (width != target.width || height != target.height) {
        toolkit::ScaleImage(source, target, scaleColumns_);
        frame.dirty.push_back(whole);
    } else if (firstFrame_) {
        toolkit::CopyOpaque(source, whole, target);
        frame.dirty.push_back(whole);
    } else if (wholeDirty_ && mostlyChanged_) {
        // Most of the last one changed (a video, a scrolled page): so will
        // most of this one, and comparing would only cost more.
        toolkit::CopyOpaque(source, whole, target);
        frame.dirty.push_back(whole);
        mostlyChanged_ = false;
    } else if (wholeDirty_) {
        // A stream without damage regions (mutter 43) sends the whole frame
        // for every change: only the tiles that differ from the frame before,
        // still in the target, are copied and composed.
        toolkit::CopyChangedTiles(source, whole, target, frame.dirty, tiles_);
        uint64_t changed = 0;
        for (const RECT& r : frame.dirty) changed += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
        mostlyChanged_ = changed * 2 > uint64_t{width} * height;
    } else {
        for (const RECT& rect : pendingDirty_) {
            toolkit::CopyOpaque(source, rect, target);
            frame.dirty.push_back(rect);
        }
    }
    pendingDirty_.clear();
    wholeDirty_ = false;
    firstFrame_ = false;
    return true;
}

bool PipeWireDuplication::WatchCursor(uint32_t images) {
    CursorWatch* watch = target_.cursorWatch.get();
    if (watch == nullptr) return true;
    if (cursor_.Carried()) {
        watch->seen.store(true);
        return true;
    }
    if (watch->seen.load()) return true;
    if (!watch->missing.load()) {
        imagesWithoutCursor_ += images;
        if (imagesWithoutCursor_ < kImagesWithoutCursor) return true;
        watch->missing.store(true);
    }
    if (!watch->endSessionWhenMissing) return true;
    End();
    return false;
}

bool PipeWireDuplication::Drain(const PixelBlock& target, HostFrame& frame, bool& imageTaken,
                                bool& pointerChanged) {
    pw_buffer* image = nullptr;
    uint32_t images = 0;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream_)) {
        const spa_buffer& contents = *buffer->buffer;
        if (Corrupted(contents)) {
            DirtyWhole();
            pw_stream_queue_buffer(stream_, buffer);
            continue;
        }
        if (cursor_.Take(contents, format_.width, format_.height, frame)) pointerChanged = true;
        if (!HasImage(contents)) {
            pw_stream_queue_buffer(stream_, buffer);
            continue;
        }
        // Only the newest image is copied; the damage of the older ones adds up.
        TakeDamage(contents);
        if (image != nullptr) pw_stream_queue_buffer(stream_, image);
        image = buffer;
        ++images;
    }
    if (!WatchCursor(images)) {
        if (image != nullptr) pw_stream_queue_buffer(stream_, image);
        return true;
    }
    if (image == nullptr) return true;
    const bool readable = CopyImage(*image->buffer, target, frame);
    pw_stream_queue_buffer(stream_, image);
    imageTaken = readable && !frame.dirty.empty();
    frame.accumulatedFrames += images;
    return readable;
}

HRESULT PipeWireDuplication::AcquireNextFrame(uint32_t timeoutMilliseconds, const PixelBlock& target,
                                              HostFrame& frame) {
    if (frameHeld_) return DXGI_ERROR_INVALID_CALL;
    if (target.data == nullptr || target.width != target_.frameWidth || target.height != target_.frameHeight ||
        target.rowPitch < target.width * 4) {
        return E_INVALIDARG;
    }
    frame.Clear();  // a stream never says that something moved

    const auto deadline = std::chrono::steady_clock::now() + clock_.WaitDuration(timeoutMilliseconds);
    for (;;) {
        Iterate(std::chrono::milliseconds(0));
        if (Lost()) return DXGI_ERROR_ACCESS_LOST;
        bool imageTaken = false;
        bool pointerChanged = false;
        if (!Drain(target, frame, imageTaken, pointerChanged)) return DXGI_ERROR_UNSUPPORTED;
        if (imageTaken || pointerChanged) {
            int64_t now = 0;
            clock_.QueryCounter(now);
            if (imageTaken) frame.lastPresentTime = now;
            if (pointerChanged) {
                frame.lastMouseUpdateTime = now;
                if (format_.width != target.width || format_.height != target.height) {
                    frame.pointer.Position.x = static_cast<LONG>(int64_t{frame.pointer.Position.x} * target.width /
                                                                 format_.width);
                    frame.pointer.Position.y = static_cast<LONG>(int64_t{frame.pointer.Position.y} * target.height /
                                                                 format_.height);
                }
            }
            frameHeld_ = true;
            return S_OK;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return DXGI_ERROR_WAIT_TIMEOUT;
        Iterate(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
}

void PipeWireDuplication::ReleaseFrame() { frameHeld_ = false; }

}  // namespace platform::portal
