// Message boxes of worker threads become boxes of the main thread, and go to
// the host underneath once the program stops routing them.
#include <atomic>
#include <thread>

#include "FormFixture.h"

namespace {

using MainThreadMessageBoxesTest = HostFixture;

TEST_F(MainThreadMessageBoxesTest, AWorkersBoxIsShownByTheMainThreadAndAnswersTheWorker) {
    std::atomic<int> Answer{0};
    std::thread Worker([&] { Answer = MessageBoxW(nullptr, L"from a worker", L"Error", MB_OK | MB_ICONERROR); });
    ProcessEventsUntil([&] { return Answer != 0; }, "the worker's box");
    Worker.join();

    EXPECT_EQ(MessageBoxW(nullptr, L"from the main thread", L"Caption", MB_OK), IDOK);
    const std::vector<ShownBox> Boxes = Recorder.Boxes();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, L"from a worker");
    EXPECT_EQ(Boxes[0].Caption, L"Error");
    EXPECT_TRUE(Boxes[0].OnMainThread);
    EXPECT_EQ(Boxes[1].Text, L"from the main thread");
    EXPECT_TRUE(Boxes[1].OnMainThread);
    EXPECT_EQ(Answer.load(), IDOK);
    EXPECT_TRUE(Host->MessageBoxes().Shown().empty());
}

TEST_F(MainThreadMessageBoxesTest, OnceRoutingStopsBoxesGoToTheHostUnderneath) {
    std::atomic<int> Answer{0};
    // Whether the worker asks before or after routing stops, nothing waits
    // for a main thread that no longer serves boxes.
    std::thread Worker([&] { Answer = MessageBoxW(nullptr, L"late", L"Error", MB_OK); });
    Boxes->StopRouting();
    Worker.join();
    EXPECT_EQ(MessageBoxW(nullptr, L"later", L"Error", MB_OK), IDOK);

    EXPECT_EQ(Answer.load(), IDOK);
    EXPECT_TRUE(Recorder.Boxes().empty());
    ASSERT_EQ(Host->MessageBoxes().Shown().size(), 2u);
    EXPECT_EQ(Host->MessageBoxes().Shown()[0].text, L"late");
    EXPECT_EQ(Host->MessageBoxes().Shown()[1].text, L"later");
}

}  // namespace
