// Decides what one output's frames say about the pointer: it is visible only
// on the output that holds its hot spot, placed by the shape's top-left
// corner relative to the output, and a frame carries a pointer update (and
// the shape, once per new shape) only when something changed for that output.
#pragma once

#include <cstdint>

#include "seam/Host.h"

namespace platform::x11 {

class X11PointerReport {
public:
    explicit X11PointerReport(const RECT& output) : output_(output) {}

    // `shape` null: no shape known yet, so the pointer is not shown.
    // `forced`: report even when nothing changed (the first frame).
    void Update(int32_t rootX, int32_t rootY, const HostPointerShape* shape, uint64_t shapeSerial, int64_t now,
                bool forced, HostFrame& frame);

private:
    RECT output_;
    bool reportedVisible_ = false;
    POINT reportedPosition_{};
    bool shapeDelivered_ = false;
    uint64_t deliveredSerial_ = 0;
};

}  // namespace platform::x11
