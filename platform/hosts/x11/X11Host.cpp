#include "X11Host.h"

#include <cstdlib>

#include "X11LayoutWatch.h"

namespace platform::x11 {

std::shared_ptr<X11Host> X11Host::Open(const std::string& displayName, std::string* problem) {
    std::string name = displayName;
    if (name.empty()) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
            if (problem != nullptr) *problem = "no X display is named (DISPLAY is not set)";
            return nullptr;
        }
        name = fromEnvironment;
    }
    auto connection = X11Connection::Open(name, problem);
    if (!connection) return nullptr;
    WatchLayout(*connection);
    xcb_flush(connection->Get());
    X11PixelFormat rootFormat = X11PixelFormat::OfRoot(*connection);
    return std::shared_ptr<X11Host>(new X11Host(std::move(name), std::move(connection), std::move(rootFormat)));
}

X11Host::X11Host(std::string displayName, std::unique_ptr<X11Connection> connection, X11PixelFormat rootFormat)
    : displayName_(std::move(displayName)),
      rootFormat_(std::move(rootFormat)),
      outputs_(displayName_, std::move(connection), clock_, ownWindows_),
      windows_(displayName_, outputs_, ownWindows_),
      messageBoxes_(displayName_) {}

}  // namespace platform::x11
