// A pointer device for a headless compositor, which has none of its own (so
// its seat offers no pointer and no window ever sees one enter): made through
// the wlroots virtual-pointer protocol on a connection of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace waylandtest {

class VirtualPointer {
public:
    // Null when the compositor offers no virtual pointers.
    static std::unique_ptr<VirtualPointer> Create(const std::string& socket);
    ~VirtualPointer();

    // Moves the pointer to (x, y) of a desktop of `width` x `height` logical units.
    void MoveTo(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

    void OnGlobal(wl_registry* registry, uint32_t name, const char* interfaceName);

private:
    VirtualPointer() = default;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    uint32_t time_ = 0;
};

}  // namespace waylandtest
