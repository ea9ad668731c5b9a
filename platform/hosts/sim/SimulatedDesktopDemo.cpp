#include "SimulatedDesktopDemo.h"

#include "SimulatedDesktop.h"
#include "SimulatedHost.h"

namespace platform::sim {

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
    desktop.SetStreaming(true);
}

}  // namespace platform::sim
