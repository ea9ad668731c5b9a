#include "ModuleIcon.h"

#include <mutex>
#include <utility>

namespace platform::win32 {
namespace {

std::mutex& IconMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const HostWindowIcon>& Icon() {
    static std::shared_ptr<const HostWindowIcon> icon;
    return icon;
}

}  // namespace

void SetModuleIcon(std::shared_ptr<const HostWindowIcon> icon) {
    std::lock_guard lock(IconMutex());
    Icon() = std::move(icon);
}

std::shared_ptr<const HostWindowIcon> ModuleIcon() {
    std::lock_guard lock(IconMutex());
    return Icon();
}

}  // namespace platform::win32
