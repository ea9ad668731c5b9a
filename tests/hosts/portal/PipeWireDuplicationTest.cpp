// One stream's duplication against a live PipeWire with a test source that
// sends exactly the damage and cursor metadata a test asks for.
#include "TestVideoSource.h"

#include <gtest/gtest.h>

#include "StackCommand.h"
#include "StreamFixture.h"
#include "hosts/sim/SimulatedClock.h"
#include "hosts/portal/PipeWireDuplication.h"

namespace {

using platform::IHostDuplication;
using platform::portal::CursorWatch;
using platform::portal::PipeWireDuplication;
using platform::portal::PipeWireStreamTarget;
using portal_test::Area;
using portal_test::FrameStore;
using portal_test::NextFrame;
using portal_test::SourceFrame;
using portal_test::SourceOffer;
using portal_test::TestVideoSource;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr std::chrono::seconds kWait{5};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

SourceFrame Paint(Area area, uint32_t colour) {
    SourceFrame frame;
    frame.paint = area;
    frame.colour = colour;
    frame.damage = {area};
    return frame;
}

class PipeWireStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (portal_test::StackMode() != "live") GTEST_SKIP() << "needs the PipeWire of portal-stack.sh";
    }

    // A source of the given size and format with a duplication on it.
    void Open(uint32_t width, uint32_t height, uint32_t format = SPA_VIDEO_FORMAT_BGRx, uint32_t frameWidth = 0,
              uint32_t frameHeight = 0, SourceOffer offer = {}) {
        source_ = std::make_unique<TestVideoSource>(width, height, format, offer);
        ASSERT_TRUE(source_->Start(kWait));
        PipeWireStreamTarget target;
        target.nodeId = source_->NodeId();
        target.frameWidth = frameWidth;
        target.frameHeight = frameHeight;
        target.layoutGeneration = generation_;
        target.openedGeneration = generation_->load();
        target.streamEnded = ended_;
        target.cursorWatch = watch_;
        ASSERT_EQ(PipeWireDuplication::Open(std::move(target), clock_, duplication_), S_OK);
        ASSERT_TRUE(source_->WaitStreaming(kWait));
        store_.Size(*duplication_);
        WarmUp();
    }

    // The first frames a new link carries may never arrive: the source sends
    // a whole red frame until one does, then whatever else got through is
    // taken, so that from here every frame sent is the next frame taken.
    void WarmUp() {
        HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
        for (int attempt = 0; attempt < 20 && hr == DXGI_ERROR_WAIT_TIMEOUT; ++attempt) {
            ASSERT_TRUE(source_->Send(Paint({0, 0, 4096, 4096}, kRed), kWait));
            hr = duplication_->AcquireNextFrame(250, store_.Target(), store_.info);
        }
        ASSERT_EQ(hr, S_OK);
        firstDirty_ = store_.info.dirty;
        duplication_->ReleaseFrame();
        while (duplication_->AcquireNextFrame(100, store_.Target(), store_.info) == S_OK) duplication_->ReleaseFrame();
    }

    void SendAndTake(const SourceFrame& frame) {
        ASSERT_TRUE(source_->Send(frame, kWait));
        ASSERT_EQ(NextFrame(*duplication_, store_), S_OK);
    }

    platform::sim::SimulatedClock clock_{platform::sim::SimulatedClock::Mode::RealTime};
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(7);
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CursorWatch> watch_;
    std::unique_ptr<TestVideoSource> source_;
    std::unique_ptr<IHostDuplication> duplication_;
    FrameStore store_;
    std::vector<RECT> firstDirty_;
};

TEST_F(PipeWireStream, TheFirstFrameIsWholeThenTheDamageIsTheDirtyRectangles) {
    Open(64, 48);
    EXPECT_EQ(store_.width, 64u);
    EXPECT_EQ(store_.height, 48u);
    ASSERT_EQ(firstDirty_.size(), 1u);
    EXPECT_TRUE(SameRect(firstDirty_[0], RECT{0, 0, 64, 48}));
    EXPECT_EQ(store_.At(63, 47), kRed);

    // Damage the size of the frame but nothing new painted: the same frame.
    SendAndTake(Paint({0, 0, 64, 48}, kRed));
    EXPECT_NE(store_.info.lastPresentTime, 0);

    SendAndTake(Paint({8, 4, 16, 8}, kGreen));
    ASSERT_EQ(store_.info.dirty.size(), 1u);
    EXPECT_TRUE(SameRect(store_.info.dirty[0], RECT{8, 4, 24, 12}));
    EXPECT_EQ(store_.At(8, 4), kGreen);
    EXPECT_EQ(store_.At(23, 11), kGreen);
    EXPECT_EQ(store_.At(24, 11), kRed);
    EXPECT_EQ(store_.At(7, 4), kRed);

    // Damage reaching past the frame is clipped to it.
    SendAndTake(Paint({60, 40, 10, 10}, kBlue));
    ASSERT_EQ(store_.info.dirty.size(), 1u);
    EXPECT_TRUE(SameRect(store_.info.dirty[0], RECT{60, 40, 64, 48}));
    EXPECT_EQ(store_.At(63, 47), kBlue);

    // Without damage metadata everything may have changed: what did is found
    // by comparing with the frame before, and only that is dirty.
    SourceFrame undamaged = Paint({0, 0, 4, 4}, kGreen);
    undamaged.damageMeta = false;
    SendAndTake(undamaged);
    ASSERT_EQ(store_.info.dirty.size(), 1u);
    EXPECT_EQ(store_.info.dirty[0].left, 0);
    EXPECT_EQ(store_.info.dirty[0].top, 0);
    EXPECT_GE(store_.info.dirty[0].right, 4);
    EXPECT_FALSE(SameRect(store_.info.dirty[0], RECT{0, 0, 64, 48}));
    EXPECT_EQ(store_.At(0, 0), kGreen);
    EXPECT_EQ(store_.At(63, 47), kBlue);

    // Nothing sent: the wait ends at its time-out.
    EXPECT_EQ(duplication_->AcquireNextFrame(50, store_.Target(), store_.info), DXGI_ERROR_WAIT_TIMEOUT);
}

TEST_F(PipeWireStream, EveryByteOrderArrivesAsOpaqueBgra) {
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t sourceWord;  // as the source's bytes read little-endian
    } cases[] = {
        {"BGRx", SPA_VIDEO_FORMAT_BGRx, 0x00112233u},
        {"BGRA (alpha ignored)", SPA_VIDEO_FORMAT_BGRA, 0x7F112233u},
        {"RGBx", SPA_VIDEO_FORMAT_RGBx, 0x00332211u},
        {"xRGB", SPA_VIDEO_FORMAT_xRGB, 0x33221100u},
        {"xBGR", SPA_VIDEO_FORMAT_xBGR, 0x11223300u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        duplication_.reset();
        source_.reset();
        Open(16, 16, c.format);
        SendAndTake(Paint({0, 0, 16, 16}, c.sourceWord));
        EXPECT_EQ(store_.At(5, 5), 0xFF112233u);
    }
}

TEST_F(PipeWireStream, TheCursorMetadataIsThePointersPlaceAndColourShape) {
    Open(64, 48);
    SourceFrame frame = Paint({0, 0, 64, 48}, kRed);
    frame.withCursor = true;
    frame.cursor = {10, 12, true, 16, 0x80FF0000u, 2, 3};
    SendAndTake(frame);
    EXPECT_NE(store_.info.lastMouseUpdateTime, 0);
    EXPECT_TRUE(store_.info.pointer.Visible);
    EXPECT_EQ(store_.info.pointer.Position.x, 8);
    EXPECT_EQ(store_.info.pointer.Position.y, 9);
    ASSERT_TRUE(store_.info.shapeChanged);
    const auto& shape = store_.info.shape;
    EXPECT_EQ(shape.info.Type, static_cast<UINT>(DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR));
    EXPECT_EQ(shape.info.Width, 16u);
    EXPECT_EQ(shape.info.Height, 16u);
    EXPECT_EQ(shape.info.HotSpot.x, 2);
    EXPECT_EQ(shape.info.HotSpot.y, 3);
    ASSERT_EQ(shape.bytes.size(), 16u * 16u * 4u);
    const uint32_t pixel = uint32_t{shape.bytes[0]} | uint32_t{shape.bytes[1]} << 8 |
                           uint32_t{shape.bytes[2]} << 16 | uint32_t{shape.bytes[3]} << 24;
    EXPECT_EQ(pixel, 0x80FF0000u);  // straight alpha kept

    // A move alone comes without an image: a pointer update, no dirty rectangles.
    SourceFrame move;
    move.sendImage = false;
    move.withCursor = true;
    move.cursor = {20, 20, false, 0, 0, 0, 0};
    SendAndTake(move);
    EXPECT_TRUE(store_.info.dirty.empty());
    EXPECT_FALSE(store_.info.shapeChanged);
    EXPECT_EQ(store_.info.pointer.Position.x, 18);
    EXPECT_EQ(store_.info.pointer.Position.y, 17);
    EXPECT_TRUE(store_.info.pointer.Visible);

    // Off this output: not visible here.
    move.cursor.x = 200;
    SendAndTake(move);
    EXPECT_FALSE(store_.info.pointer.Visible);
}

// Mutter asks for room for a 384x384 cursor, no more and no less, and sends
// the bitmap of the pointer as it is, of any size up to that.
TEST_F(PipeWireStream, TheCursorIsTakenFromAStreamThatOffersWhatMutterOffers) {
    Open(640, 480, SPA_VIDEO_FORMAT_BGRx, 0, 0, portal_test::kMutterOffer);
    const uint32_t colours[] = {kBlue, kGreen, kRed};
    int n = 0;
    for (const uint32_t side : {24u, 384u, 96u}) {
        SCOPED_TRACE(side);
        SourceFrame frame = Paint({0, 0, 640, 480}, colours[n++]);
        frame.damageMeta = false;
        frame.withCursor = true;
        frame.cursor = {int32_t(side), 100, true, side, 0xFF000000u | side, 4, 5};
        SendAndTake(frame);
        EXPECT_TRUE(store_.info.pointer.Visible);
        EXPECT_EQ(store_.info.pointer.Position.x, int32_t(side) - 4);
        EXPECT_EQ(store_.info.pointer.Position.y, 95);
        ASSERT_TRUE(store_.info.shapeChanged);
        EXPECT_EQ(store_.info.shape.info.Width, side);
        EXPECT_EQ(store_.info.shape.info.Height, side);
        ASSERT_EQ(store_.info.shape.bytes.size(), size_t{side} * side * 4);
        EXPECT_EQ(store_.info.shape.bytes[0], uint8_t(side));
        // Without damage metadata, what changed: here everything.
        uint64_t area = 0;
        for (const RECT& r : store_.info.dirty) area += uint64_t(r.right - r.left) * (r.bottom - r.top);
        EXPECT_EQ(area, 640u * 480u);
    }
    // A small change in a whole frame without damage regions: only around it
    // (the first after a whole change is taken whole, uncompared).
    SourceFrame small = Paint({100, 100, 20, 20}, kBlue);
    small.damageMeta = false;
    SendAndTake(small);
    ASSERT_EQ(store_.info.dirty.size(), 1u);
    EXPECT_TRUE(SameRect(store_.info.dirty[0], RECT{0, 0, 640, 480}));
    small.colour = kGreen;
    SendAndTake(small);
    ASSERT_FALSE(store_.info.dirty.empty());
    for (const RECT& r : store_.info.dirty) {
        EXPECT_LE(r.left, 100);
        EXPECT_GE(r.right, 120);
        EXPECT_LE(uint64_t(r.right - r.left) * (r.bottom - r.top), 128u * 128u);
    }
    EXPECT_EQ(store_.At(110, 110), kGreen);
    EXPECT_EQ(store_.At(300, 300), kRed);
}

// Images without a cursor from a stream that agreed to carry one: after a
// while the session's cursor counts as missing; where a new session asks
// nobody, the stream ends so that one starts with the pointer in the picture.
TEST_F(PipeWireStream, AStreamThatNeverCarriesACursorIsFoundMissing) {
    for (const bool endSession : {false, true}) {
        SCOPED_TRACE(endSession);
        watch_ = std::make_shared<CursorWatch>();
        watch_->endSessionWhenMissing = endSession;
        ended_->store(false);
        Open(64, 48, SPA_VIDEO_FORMAT_BGRx, 0, 0, portal_test::kMutterOffer);
        // A frame lost on a loaded machine is only a time-out.
        HRESULT hr = S_OK;
        for (int i = 0; i < 200 && (hr == S_OK || hr == DXGI_ERROR_WAIT_TIMEOUT); ++i) {
            ASSERT_TRUE(source_->Send(Paint({0, 0, 64, 48}, i % 2 ? kRed : kGreen), kWait));
            hr = NextFrame(*duplication_, store_);
            if (!endSession && watch_->missing.load()) break;
        }
        EXPECT_TRUE(watch_->missing.load());
        EXPECT_FALSE(watch_->seen.load());
        EXPECT_EQ(hr, endSession ? DXGI_ERROR_ACCESS_LOST : S_OK);
        EXPECT_EQ(ended_->load(), endSession);
        duplication_.reset();
        source_.reset();
    }

    // One cursor, even off this output, and the session has one.
    watch_ = std::make_shared<CursorWatch>();
    watch_->endSessionWhenMissing = true;
    ended_->store(false);
    Open(64, 48, SPA_VIDEO_FORMAT_BGRx, 0, 0, portal_test::kMutterOffer);
    SourceFrame frame = Paint({0, 0, 64, 48}, kBlue);
    frame.withCursor = true;
    frame.cursor = {500, 500, true, 8, 0xFFFFFFFFu, 0, 0};
    SendAndTake(frame);
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(source_->Send(Paint({0, 0, 64, 48}, i % 2 ? kRed : kGreen), kWait));
        const HRESULT hr = NextFrame(*duplication_, store_);
        ASSERT_TRUE(hr == S_OK || hr == DXGI_ERROR_WAIT_TIMEOUT) << hr;
    }
    EXPECT_TRUE(watch_->seen.load());
    EXPECT_FALSE(watch_->missing.load());
    EXPECT_FALSE(ended_->load());
}

TEST_F(PipeWireStream, AStreamOfAnotherSizeIsScaledToTheOutputsSize) {
    Open(64, 48, SPA_VIDEO_FORMAT_BGRx, 128, 96);
    EXPECT_EQ(store_.width, 128u);
    SourceFrame frame = Paint({0, 0, 64, 48}, kRed);
    frame.paint = {32, 24, 32, 24};
    frame.colour = kGreen;
    SendAndTake(frame);
    ASSERT_EQ(store_.info.dirty.size(), 1u);
    EXPECT_TRUE(SameRect(store_.info.dirty[0], RECT{0, 0, 128, 96}));
    EXPECT_EQ(store_.At(0, 0), kRed);
    EXPECT_EQ(store_.At(127, 95), kGreen);
    EXPECT_EQ(store_.At(63, 47), kRed);
    EXPECT_EQ(store_.At(64, 48), kGreen);
}

TEST_F(PipeWireStream, AFormatChangeAnEndedStreamAndANewLayoutAreAccessLost) {
    SCOPED_TRACE("format change");
    Open(64, 48);
    SendAndTake(Paint({0, 0, 64, 48}, kRed));
    source_->Resize(32, 24);
    EXPECT_EQ(NextFrame(*duplication_, store_), DXGI_ERROR_ACCESS_LOST);
    // The outputs' layout is the session's, so it takes a new one.
    EXPECT_TRUE(ended_->load());

    duplication_.reset();
    source_.reset();
    SCOPED_TRACE("source stops");
    Open(64, 48);
    SendAndTake(Paint({0, 0, 64, 48}, kRed));
    source_->Stop();
    EXPECT_EQ(NextFrame(*duplication_, store_), DXGI_ERROR_ACCESS_LOST);

    duplication_.reset();
    source_.reset();
    Open(64, 48);
    generation_->fetch_add(1);
    EXPECT_EQ(duplication_->AcquireNextFrame(0, store_.Target(), store_.info), DXGI_ERROR_ACCESS_LOST);
}

TEST_F(PipeWireStream, NoSuchNodeIsRefusedInBoundedTime) {
    PipeWireStreamTarget target;
    target.nodeId = 999999;
    target.negotiationTimeout = std::chrono::milliseconds(300);
    std::unique_ptr<IHostDuplication> duplication;
    EXPECT_EQ(PipeWireDuplication::Open(std::move(target), clock_, duplication), E_ACCESSDENIED);
    EXPECT_EQ(duplication, nullptr);
}

TEST_F(PipeWireStream, WrongTargetsAndASecondAcquireAreRefused) {
    Open(16, 16);
    std::vector<uint32_t> small(8 * 8);
    platform::PixelBlock wrong{reinterpret_cast<uint8_t*>(small.data()), 32, 8, 8};
    EXPECT_EQ(duplication_->AcquireNextFrame(0, wrong, store_.info), E_INVALIDARG);
    ASSERT_TRUE(source_->Send(Paint({0, 0, 16, 16}, kGreen), kWait));
    HRESULT hr = DXGI_ERROR_WAIT_TIMEOUT;
    for (int i = 0; i < 50 && hr == DXGI_ERROR_WAIT_TIMEOUT; ++i) {
        hr = duplication_->AcquireNextFrame(100, store_.Target(), store_.info);
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(duplication_->AcquireNextFrame(0, store_.Target(), store_.info), DXGI_ERROR_INVALID_CALL);
    duplication_->ReleaseFrame();
}

}  // namespace
