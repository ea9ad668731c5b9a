// Which repaints of our own windows reach a duplication's frames: enough
// after each change of the desktop for the viewer's picture of itself to
// settle, then none until the next change.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/x11/X11OwnRepaints.h"

using platform::x11::X11OwnRepaints;

namespace {

constexpr LONG kWidth = 1024;
constexpr LONG kHeight = 768;
const std::vector<RECT> kViewer = {RECT{0, 0, 600, 335}};
const RECT kInsideViewer{10, 10, 100, 50};
const RECT kOutside{700, 500, 720, 520};

TEST(OwnRepaints, NestedFramesFollowTheWindowsScale) {
    struct Case {
        const char* name;
        std::vector<RECT> own;
        uint32_t frames;
    };
    const Case cases[] = {
        {"no window of ours", {}, 0},
        // 600 / 1024: a picture 600 pixels wide shrinks below one in 12 levels.
        {"the viewer", kViewer, 12 + 2},
        {"a quarter of the output", {RECT{0, 0, 256, 192}}, 4 + 2},
        {"a tiny window", {RECT{5, 5, 6, 6}}, 0 + 2},
        {"the largest of two counts", {RECT{0, 0, 256, 192}, RECT{300, 0, 900, 335}}, 12 + 2},
        {"as large as the output", {RECT{0, 0, kWidth, kHeight}}, X11OwnRepaints::kMostNestedFrames},
        {"nearly as large", {RECT{0, 0, kWidth - 1, kHeight - 1}}, X11OwnRepaints::kMostNestedFrames},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11OwnRepaints::NestedFrames(c.own, kWidth, kHeight), c.frames) << c.name;
    }
}

TEST(OwnRepaints, OwnRepaintsPassForTheNestedFramesThenWaitForAChange) {
    X11OwnRepaints repaints(kWidth, kHeight);
    repaints.Restart(kViewer);
    const uint32_t frames = X11OwnRepaints::NestedFrames(kViewer, kWidth, kHeight);
    for (uint32_t i = 0; i < frames; ++i) {
        std::vector<RECT> dirty = {kInsideViewer};
        repaints.Filter(kViewer, dirty);
        ASSERT_EQ(dirty.size(), 1u) << "frame " << i;
    }
    // The picture has settled: the next own repaint is held back...
    std::vector<RECT> dirty = {RECT{20, 20, 40, 40}};
    repaints.Filter(kViewer, dirty);
    EXPECT_TRUE(dirty.empty());
    // ... until a change elsewhere, which brings it along.
    dirty = {kOutside};
    repaints.Filter(kViewer, dirty);
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(dirty[1].left, 20);
    EXPECT_EQ(repaints.FramesLeft(), frames);
}

TEST(OwnRepaints, EveryKindOfChangeLetsTheNestedFramesPassAgain) {
    struct Case {
        const char* name;
        void (*change)(X11OwnRepaints&, std::vector<RECT>& own);
    };
    const Case cases[] = {
        {"damage on another output, or the pointer", [](X11OwnRepaints& r, std::vector<RECT>&) { r.DesktopChanged(); }},
        {"our window resized", [](X11OwnRepaints&, std::vector<RECT>& own) { own[0].right = 700; }},
        {"our window moved", [](X11OwnRepaints&, std::vector<RECT>& own) {
             own[0].left += 10;
             own[0].right += 10;
         }},
        {"the whole output read", [](X11OwnRepaints& r, std::vector<RECT>& own) { r.Restart(own); }},
    };
    for (const Case& c : cases) {
        X11OwnRepaints repaints(kWidth, kHeight);
        std::vector<RECT> own = kViewer;
        repaints.Restart(own);
        std::vector<RECT> dirty;
        for (int i = 0; i < 200; ++i) {
            dirty = {kInsideViewer};
            repaints.Filter(own, dirty);
        }
        ASSERT_TRUE(dirty.empty()) << c.name;
        c.change(repaints, own);
        dirty = {kInsideViewer};
        repaints.Filter(own, dirty);
        EXPECT_FALSE(dirty.empty()) << c.name;
        EXPECT_EQ(repaints.FramesLeft() + 1, X11OwnRepaints::NestedFrames(own, kWidth, kHeight)) << c.name;
    }
}

TEST(OwnRepaints, HeldBackRepaintsStayFewAndWithinTheOutput) {
    X11OwnRepaints repaints(kWidth, kHeight);
    repaints.Restart({});
    const std::vector<RECT> own = {RECT{0, 0, 10, 10}};
    std::vector<RECT> dirty;
    for (int i = 0; i < 1000; ++i) {
        dirty = {RECT{i % 10, 0, i % 10 + 1, 1}};
        repaints.Filter(own, dirty);
    }
    dirty = {kOutside};
    repaints.Filter(own, dirty);
    EXPECT_LE(dirty.size(), 130u);
}

}  // namespace
