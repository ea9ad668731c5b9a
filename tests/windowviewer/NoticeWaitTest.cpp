// After every set-up, and after RenderToWindow reports occlusion, the loop
// draws nothing until the occlusion notice arrives. Another thread keeps the
// loop busy with messages and idle passes, then posts the notice.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "LoopFixture.h"

namespace {

enum class QuietAfter { FirstSetUp, Rebuild, ReportedOcclusion };

const char* NameOf(QuietAfter when) {
    switch (when) {
        case QuietAfter::FirstSetUp:
            return "FirstSetUp";
        case QuietAfter::Rebuild:
            return "Rebuild";
        default:
            return "ReportedOcclusion";
    }
}
void PrintTo(QuietAfter when, std::ostream* out) { *out << NameOf(when); }

class NoticeWaitTest : public LoopFixture, public testing::WithParamInterface<QuietAfter> {
protected:
    ~NoticeWaitTest() override {
        loopEnded = true;
        if (poster.joinable()) poster.join();
    }

    // Posts resizes one at a time, each after the last was handled, so the
    // loop runs idle passes in between; only then the notice.
    void StartQuietPhase() {
        quiet = true;
        const HWND window = MainWindow;
        poster = std::thread([this, window] {
            for (int i = 0; i < 50; ++i) {
                const int target = script.resizes + 1;
                PostMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 335));
                while (script.resizes < target && !loopEnded) std::this_thread::yield();
            }
            quiet = false;
            PostMessageW(window, WM_OCCLUSION_STATUS, 0, 0);
        });
    }

    std::thread poster;
    std::atomic<bool> quiet{false};
    std::atomic<bool> loopEnded{false};  // a faulty loop may end before the notice
    bool drewWhileQuiet = false;
};

TEST_P(NoticeWaitTest, NothingIsDrawnBeforeTheNotice) {
    const QuietAfter when = GetParam();
    script.initializeOutput = [&](int call) {
        const bool silent = (when == QuietAfter::FirstSetUp && call == 1) || (when == QuietAfter::Rebuild && call == 2);
        if (silent) {
            StartQuietPhase();
        } else {
            PostMessageW(MainWindow, WM_OCCLUSION_STATUS, 0, 0);
        }
        return OUTCOME_SUCCESS;
    };
    script.renderToWindow = [&](int call, bool& occluded) {
        if (quiet) drewWhileQuiet = true;
        if (call == 1 && when == QuietAfter::Rebuild) return OUTCOME_EXPECTED_ERROR;
        if (call == 1 && when == QuietAfter::ReportedOcclusion) {
            occluded = true;
            StartQuietPhase();
            return OUTCOME_SUCCESS;
        }
        PostMessageW(MainWindow, WM_CLOSE, 0, 0);
        return OUTCOME_SUCCESS;
    };

    EXPECT_EQ(Run(), 0);
    loopEnded = true;

    EXPECT_FALSE(drewWhileQuiet);
    EXPECT_EQ(script.renderCalls.load(), when == QuietAfter::FirstSetUp ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeWaitTest,
                         testing::Values(QuietAfter::FirstSetUp, QuietAfter::Rebuild, QuietAfter::ReportedOcclusion),
                         [](const testing::TestParamInfo<QuietAfter>& info) { return NameOf(info.param); });

}  // namespace
