#include "VirtualPointer.h"

#include <cstring>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace waylandtest {

namespace {

const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, uint32_t name, const char* interfaceName, uint32_t) {
        static_cast<VirtualPointer*>(data)->OnGlobal(registry, name, interfaceName);
    },
    [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::Create(const std::string& socket) {
    std::unique_ptr<VirtualPointer> created(new VirtualPointer());
    created->display_ = wl_display_connect(socket.c_str());
    if (created->display_ == nullptr) return nullptr;
    created->registry_ = wl_display_get_registry(created->display_);
    wl_registry_add_listener(created->registry_, &kRegistryListener, created.get());
    if (wl_display_roundtrip(created->display_) < 0 || created->manager_ == nullptr) return nullptr;
    created->pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(created->manager_, nullptr);
    if (wl_display_roundtrip(created->display_) < 0) return nullptr;
    return created;
}

VirtualPointer::~VirtualPointer() {
    if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
}

void VirtualPointer::OnGlobal(wl_registry* registry, uint32_t name, const char* interfaceName) {
    if (manager_ == nullptr && std::strcmp(interfaceName, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void VirtualPointer::MoveTo(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    time_ += 16;
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, time_, x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
}

}  // namespace waylandtest
