// Resize notices arrive on the window's thread while another thread draws.
#include <atomic>
#include <thread>

#include "PresentationFixture.h"

namespace presentation_test {
namespace {

class ThreadedResizeTest : public PresentationTest {};

TEST_F(ThreadedResizeTest, NoticesFromAnotherThreadWhileDrawing) {
    StartSingle(64, 48, 64, 48);
    std::atomic<bool> Done{false};
    std::thread Notifier([&] {
        while (!Done.load()) Manager->NotifyWindowResized();
    });
    for (int Frame = 0; Frame < 20; ++Frame) EXPECT_EQ(ComposeAndRender(PatternImage(64, 48)), OUTCOME_SUCCESS);
    Done = true;
    Notifier.join();
    EXPECT_EQ(PresentCount(), 20u);
    EXPECT_EQ(MaxChannelDifference(Presented(), PatternImage(64, 48)), 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
}  // namespace presentation_test
