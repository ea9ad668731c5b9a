// What the end-to-end tests share: a scripted desktop on a fresh simulated
// host, the window viewer running on a thread of its own (which owns the
// window, as the Win32 queues are per thread), and the images the window must
// show.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OutputLayout.h"
#include "PresentationFixture.h"
#include "hosts/sim/SimulatedDesktop.h"
#include "hosts/sim/SimulatedHost.h"
#include "hosts/sim/SimulatedWindow.h"

namespace system_test {

using presentation_test::Image;

// Real time a test waits for the viewer to get somewhere before it fails;
// generous for the sanitizer builds.
constexpr std::chrono::seconds PATIENCE{30};

using test_support::MakeOutput;

// The part of the desktop that SingleOutput (< 0: all outputs) covers.
RECT CapturedBounds(const std::vector<platform::HostOutputDesc>& Outputs, INT SingleOutput);

// What the shared surface holds once it has caught up: every captured output's
// image at its place and black where no output is; with Pointer (the opaque
// shape the desktop shows, hot spot at its corner) the pointer on top.
Image ExpectedDesktop(const platform::sim::SimulatedDesktop& Desktop, INT SingleOutput,
                      const platform::HostPointerShape* Pointer = nullptr);

// A visible, fully opaque colour pointer of Width x Height with its hot spot
// at its top-left corner; Pixels are 0xAARRGGBB.
platform::HostPointerShape OpaqueColorPointer(UINT Width, UINT Height, uint32_t Seed);

Image FromPresented(const platform::sim::SimulatedWindow::Image& Presented);
Image FromBgra(const uint8_t* Pixels, UINT Pitch, UINT Width, UINT Height);

size_t LiveDeviceCount();
// Loses the live device made first (the presentation device while the viewer
// runs) or last (a capture thread's); false when there is none.
enum class Made { First, Last };
bool RemoveLiveDevice(Made Which, HRESULT Reason);

// Polls Condition in real time until it holds or PATIENCE runs out.
bool Eventually(const std::function<bool()>& Condition);

class SystemTest : public testing::Test {
protected:
    // Installs a fresh host (test clock, waits shortened) and a desktop with
    // these outputs, with the pointer hidden.
    void StartDesktop(std::vector<platform::HostOutputDesc> Outputs);

    std::vector<std::wstring> BoxTexts() const;
    // Sleeps the given thread made on the test clock, in order.
    std::vector<uint32_t> SleepsOf(std::thread::id Thread) const;

    std::shared_ptr<platform::sim::SimulatedHost> Host;
    std::unique_ptr<platform::sim::SimulatedDesktop> Desktop;
};

// The window viewer program (its main without the host choice) on a thread.
class ViewerRun {
public:
    ViewerRun(std::shared_ptr<platform::sim::SimulatedHost> Host, std::vector<std::wstring> Arguments = {});
    // Closes the window and joins when the test has not.
    ~ViewerRun();
    ViewerRun(const ViewerRun&) = delete;
    ViewerRun& operator=(const ViewerRun&) = delete;

    // The program's window, once it exists (a test failure when it never comes).
    platform::sim::SimulatedWindow* Window();
    std::thread::id LoopThread() const { return Thread.get_id(); }
    bool Ended() const { return HasEnded; }

    // Closes the window as the user would; the program's exit code.
    int Close();
    // Waits for the program to end on its own; its exit code.
    int Join();

private:
    void Run(std::vector<std::wstring> Arguments);

    std::shared_ptr<platform::sim::SimulatedHost> Host;
    std::atomic<bool> HasEnded{false};
    int ExitCode = -1;
    std::thread Thread;
};

// Makes the window's client area Width x Height and waits until a frame of
// that size has been presented; the desktop streams meanwhile so that frames
// keep coming, and is still again afterwards.
bool ShowAtSize(ViewerRun& Run, platform::sim::SimulatedDesktop& Desktop, UINT Width, UINT Height);

// Waits until the window shows Expected() (asked again on every poll, since
// the desktop may still change) within Tolerance, at the window's size;
// Expected is scaled to it when the sizes differ. On failure the last
// difference is printed.
bool ShowsDesktop(ViewerRun& Run, const std::function<Image()>& Expected, int Tolerance = 0);

}  // namespace system_test
