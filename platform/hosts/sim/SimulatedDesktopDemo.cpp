#include "SimulatedDesktopDemo.h"

#include "SimulatedDesktop.h"
#include "SimulatedHost.h"

namespace platform::sim {

namespace {
constexpr uint32_t kDemoFramesPerSecond = 60;
}

void InstallDemoDesktop(const std::shared_ptr<SimulatedHost>& host) {
    HostOutputDesc landscape;
    landscape.name = L"\\\\.\\DISPLAY1";
    landscape.desktop = RECT{0, 0, 1280, 720};
    HostOutputDesc portrait;
    portrait.name = L"\\\\.\\DISPLAY2";
    portrait.desktop = RECT{1280, -280, 2000, 1000};
    portrait.rotation = DXGI_MODE_ROTATION_ROTATE90;
    SimulatedDesktop desktop({landscape, portrait});
    desktop.Install(host);
    // At a display's rate: the programs on it cost what they would on a real one.
    desktop.SetStreaming(true, kDemoFramesPerSecond);
}

}  // namespace platform::sim
