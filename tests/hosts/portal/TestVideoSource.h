// A PipeWire video source for tests: a driver stream that sends the frames a
// test paints, with damage and cursor metadata as the test says, on its own
// thread loop.
// Include before any API header (their `interface` macro breaks PipeWire's).
#pragma once

#include <pipewire/pipewire.h>
#include <pipewire/thread-loop.h>
#include <spa/param/video/raw.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace portal_test {

struct Area {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct SourceCursor {
    int32_t x = 0;  // hot spot, stream coordinates
    int32_t y = 0;
    bool newImage = false;
    uint32_t imageSide = 0;
    uint32_t imageColour = 0;  // B8G8R8A8 word, straight alpha
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
};

struct SourceFrame {
    Area paint;                // painted with `colour`
    uint32_t colour = 0;       // B8G8R8A8 word
    bool sendImage = true;     // false: metadata only (an empty chunk)
    bool damageMeta = true;    // false: no damage regions at all
    std::vector<Area> damage;  // reported damage
    bool withCursor = false;
    SourceCursor cursor;
};

// The metadata the source offers once a format is agreed.
struct SourceOffer {
    uint32_t cursorSide = 64;  // room for a cursor bitmap of this side, a fixed size
    bool damage = true;
};

// What mutter 43 offers: room for a 384x384 cursor, no damage regions.
constexpr SourceOffer kMutterOffer{384, false};

class TestVideoSource {
public:
    TestVideoSource(uint32_t width, uint32_t height, uint32_t videoFormat, SourceOffer offer = {});
    TestVideoSource(const TestVideoSource&) = delete;
    TestVideoSource& operator=(const TestVideoSource&) = delete;
    ~TestVideoSource();

    // Connected, with a node id; false when there is no PipeWire daemon.
    bool Start(std::chrono::milliseconds timeout);
    uint32_t NodeId() const { return nodeId_; }
    // Waits until a consumer is linked and frames can flow.
    bool WaitStreaming(std::chrono::milliseconds timeout);
    // Paints and sends one frame; false when it could not go out in time.
    bool Send(const SourceFrame& frame, std::chrono::milliseconds timeout);
    // Offers another size: the format changes under the consumer.
    void Resize(uint32_t width, uint32_t height);
    void Stop();

private:
    static void OnProcess(void* self);
    static void OnStateChanged(void* self, pw_stream_state old, pw_stream_state state, const char* error);
    static void OnParamChanged(void* self, uint32_t id, const spa_pod* param);
    void Fill(pw_buffer& buffer);
    void OfferFormat();

    uint32_t width_;
    uint32_t height_;
    uint32_t videoFormat_;
    SourceOffer offer_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook listener_{};
    std::atomic<uint32_t> nodeId_{0};
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
    std::vector<uint32_t> image_;
    bool pending_ = false;
    SourceFrame frame_;
    uint8_t paramSpace_[1024]{};
};

}  // namespace portal_test
