#include "TestVideoSource.h"

#include <algorithm>
#include <cstring>

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include "hosts/portal/PipeWireLibrary.h"

namespace portal_test {

namespace {

class Locked {
public:
    explicit Locked(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { pw_thread_loop_unlock(loop_); }

private:
    pw_thread_loop* loop_;
};

timespec Deadline(std::chrono::milliseconds timeout) {
    timespec abstime{};
    pw_thread_loop_get_time(nullptr, &abstime, timeout.count() * SPA_NSEC_PER_MSEC);
    return abstime;
}

}  // namespace

TestVideoSource::TestVideoSource(uint32_t width, uint32_t height, uint32_t videoFormat, SourceOffer offer)
    : width_(width), height_(height), videoFormat_(videoFormat), offer_(offer), image_(size_t{width} * height, 0) {
    platform::portal::EnsurePipeWireInitialized();
    loop_ = pw_thread_loop_new("test-source", nullptr);
}

TestVideoSource::~TestVideoSource() {
    Stop();
    if (loop_ != nullptr) {
        pw_thread_loop_stop(loop_);
        if (core_ != nullptr) pw_core_disconnect(core_);
        if (context_ != nullptr) pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
}

void TestVideoSource::OfferFormat() {
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(paramSpace_, sizeof paramSpace_);
    spa_rectangle size{width_, height_};
    spa_fraction rate{0, 1};
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format, SPA_POD_Id(videoFormat_),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)))};
    if (state_ == PW_STREAM_STATE_UNCONNECTED) {
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS);
        pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1);
    } else {
        pw_stream_update_params(stream_, params, 1);
    }
}

bool TestVideoSource::Start(std::chrono::milliseconds timeout) {
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &TestVideoSource::OnStateChanged;
        e.param_changed = &TestVideoSource::OnParamChanged;
        e.process = &TestVideoSource::OnProcess;
        return e;
    }();
    if (loop_ == nullptr || pw_thread_loop_start(loop_) < 0) return false;
    Locked lock(loop_);
    {
        std::lock_guard contexts(platform::portal::PipeWireContextMutex());
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        core_ = context_ ? pw_context_connect(context_, nullptr, 0) : nullptr;
    }
    if (core_ == nullptr) return false;
    stream_ = pw_stream_new(core_, "skyrift-test-source",
                            pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME,
                                              "skyrift-test-source", nullptr));
    if (stream_ == nullptr) return false;
    pw_stream_add_listener(stream_, &listener_, &events, this);
    OfferFormat();
    timespec deadline = Deadline(timeout);
    while (nodeId_ == 0 || nodeId_ == PW_ID_ANY) {
        if (state_ == PW_STREAM_STATE_ERROR) return false;
        if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) return false;
        nodeId_ = pw_stream_get_node_id(stream_);
    }
    return true;
}

bool TestVideoSource::WaitStreaming(std::chrono::milliseconds timeout) {
    Locked lock(loop_);
    timespec deadline = Deadline(timeout);
    while (state_ != PW_STREAM_STATE_STREAMING) {
        if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) return false;
    }
    return true;
}

void TestVideoSource::OnStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*) {
    auto& source = *static_cast<TestVideoSource*>(self);
    source.state_ = state;
    source.nodeId_ = pw_stream_get_node_id(source.stream_);
    pw_thread_loop_signal(source.loop_, false);
}

void TestVideoSource::OnParamChanged(void* self, uint32_t id, const spa_pod* param) {
    auto& source = *static_cast<TestVideoSource*>(self);
    if (id != SPA_PARAM_Format || param == nullptr) return;
    const auto stride = static_cast<int32_t>(source.width_ * 4);
    const auto size = static_cast<int32_t>(stride * source.height_);
    const uint32_t side = source.offer_.cursorSide;
    const uint32_t cursorMeta = sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + side * side * 4;
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(source.paramSpace_, sizeof source.paramSpace_);
    const spa_pod* params[4] = {
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
            SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
            SPA_PARAM_BUFFERS_size, SPA_POD_Int(size),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
            SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
            SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size, SPA_POD_Int(cursorMeta))),
        static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
            SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoDamage),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region) * 16))),
    };
    pw_stream_update_params(source.stream_, params, source.offer_.damage ? 4 : 3);
}

void TestVideoSource::Fill(pw_buffer& buffer) {
    spa_buffer& b = *buffer.buffer;
    const SourceFrame& f = frame_;
    for (uint32_t y = f.paint.y; y < f.paint.y + f.paint.height && y < height_; ++y) {
        for (uint32_t x = f.paint.x; x < f.paint.x + f.paint.width && x < width_; ++x) {
            image_[size_t(y) * width_ + x] = f.colour;
        }
    }
    spa_data& d = b.datas[0];
    const uint32_t stride = width_ * 4;
    if (f.sendImage && d.data != nullptr && d.maxsize >= stride * height_) {
        std::memcpy(d.data, image_.data(), size_t{stride} * height_);
        d.chunk->offset = 0;
        d.chunk->size = stride * height_;
        d.chunk->stride = static_cast<int32_t>(stride);
    } else {
        d.chunk->size = 0;
    }
    if (spa_meta* damage = spa_buffer_find_meta(&b, SPA_META_VideoDamage)) {
        auto* regions = static_cast<spa_meta_region*>(damage->data);
        const size_t room = damage->size / sizeof(spa_meta_region);
        size_t n = 0;
        if (f.damageMeta) {
            for (const Area& area : f.damage) {
                if (n + 1 >= room) break;
                regions[n++].region = SPA_REGION(area.x, area.y, area.width, area.height);
            }
        }
        if (n < room) regions[n].region = SPA_REGION(0, 0, 0, 0);
    }
    if (auto* cursor = static_cast<spa_meta_cursor*>(
            spa_buffer_find_meta_data(&b, SPA_META_Cursor, sizeof(spa_meta_cursor)))) {
        std::memset(cursor, 0, sizeof *cursor);
        if (f.withCursor) {
            cursor->id = 1;
            cursor->position = SPA_POINT(f.cursor.x, f.cursor.y);
            cursor->hotspot = SPA_POINT(f.cursor.hotspotX, f.cursor.hotspotY);
            if (f.cursor.newImage) {
                cursor->bitmap_offset = sizeof(spa_meta_cursor);
                auto* bitmap = SPA_PTROFF(cursor, cursor->bitmap_offset, spa_meta_bitmap);
                const uint32_t side = std::min(f.cursor.imageSide, offer_.cursorSide);
                bitmap->format = SPA_VIDEO_FORMAT_BGRA;
                bitmap->size = SPA_RECTANGLE(side, side);
                bitmap->stride = static_cast<int32_t>(side * 4);
                bitmap->offset = sizeof(spa_meta_bitmap);
                auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, uint32_t);
                std::fill(pixels, pixels + size_t{side} * side, f.cursor.imageColour);
            }
        }
    }
}

void TestVideoSource::OnProcess(void* self) {
    auto& source = *static_cast<TestVideoSource*>(self);
    if (!source.pending_) return;
    pw_buffer* buffer = pw_stream_dequeue_buffer(source.stream_);
    if (buffer == nullptr) return;
    source.Fill(*buffer);
    pw_stream_queue_buffer(source.stream_, buffer);
    source.pending_ = false;
    pw_thread_loop_signal(source.loop_, false);
}

bool TestVideoSource::Send(const SourceFrame& frame, std::chrono::milliseconds timeout) {
    Locked lock(loop_);
    frame_ = frame;
    pending_ = true;
    timespec deadline = Deadline(timeout);
    while (pending_) {
        pw_stream_trigger_process(stream_);
        timespec soon = Deadline(std::chrono::milliseconds(20));
        if (soon.tv_sec > deadline.tv_sec || (soon.tv_sec == deadline.tv_sec && soon.tv_nsec > deadline.tv_nsec)) {
            soon = deadline;
        }
        if (pw_thread_loop_timed_wait_full(loop_, &soon) != 0 && pending_) {
            timespec now = Deadline(std::chrono::milliseconds(0));
            if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
                pending_ = false;
                return false;
            }
        }
    }
    // A buffer queued outside the graph's cycle leaves with the next one.
    pw_stream_trigger_process(stream_);
    return true;
}

void TestVideoSource::Resize(uint32_t width, uint32_t height) {
    Locked lock(loop_);
    width_ = width;
    height_ = height;
    image_.assign(size_t{width} * height, 0);
    OfferFormat();
}

void TestVideoSource::Stop() {
    if (loop_ == nullptr || stream_ == nullptr) return;
    Locked lock(loop_);
    pw_stream_destroy(stream_);
    stream_ = nullptr;
}

}  // namespace portal_test
