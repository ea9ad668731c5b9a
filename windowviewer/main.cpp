// The WindowViewer program: the window viewer over the real engine, on the
// live desktop ($SKYRIFT_HOST names another host, sim for the simulated one).
#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "OutputManager.h"
#include "ProjectIcon.h"
#include "ThreadManager.h"
#include "Utf8Arguments.h"
#include "WindowViewerMain.h"
#include "seam/FreedMemory.h"
#include "hosts/HostChoice.h"
#include "win32/ModuleIcon.h"

namespace {

// What an executable's icon resource is on Windows: the icon of every
// top-level window, in the sizes docks and task lists take.
std::shared_ptr<const platform::HostWindowIcon> ProgramIcon() {
    auto Icon = std::make_shared<platform::HostWindowIcon>();
    for (const uint32_t Size : skyrift::kWindowIconSizes) Icon->push_back({Size, skyrift::DrawProjectIcon(Size)});
    return Icon;
}

}  // namespace

int main(int argc, char** argv) {
    platform::LimitAllocatorPools();
    const std::vector<std::wstring> Arguments = ArgumentsFromUtf8(argc, argv);
    // Read here only to know what the host must offer: the usage needs no
    // capture, and the terminal tells it when no desktop can show its box.
    std::setlocale(LC_CTYPE, "");
    const bool UsageOnly = !ParseCommandLine(Arguments);
    // Chosen before any window or device exists, so that all of them live on
    // one host; the window is our own, so any host can show it.
    platform::HostChoice Choice = platform::ChooseHost(
        platform::kAnyHostKind, UsageOnly ? platform::HostNeed::MessageBoxes : platform::HostNeed::Mirror);
    if (!Choice.host) {
        // A box has said why already.
        if (Choice.userTold) return EXIT_SUCCESS;
        if (UsageOnly) {
            PrintUsage(stderr);
            return EXIT_SUCCESS;
        }
        std::fprintf(stderr, "WindowViewer: %s\n", Choice.problem.c_str());
        return EXIT_FAILURE;
    }
    platform::SetCurrentHost(std::move(Choice.host));
    platform::win32::SetModuleIcon(ProgramIcon());
    return WindowViewerMain<TOutputManager, TThreadmanager<TPlainThreadForm>, TDYNAMIC_WAIT>(Arguments);
}
