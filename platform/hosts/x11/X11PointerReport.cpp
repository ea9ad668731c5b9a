#include "X11PointerReport.h"

namespace platform::x11 {

void X11PointerReport::Update(int32_t rootX, int32_t rootY, const HostPointerShape* shape, uint64_t shapeSerial,
                              int64_t now, bool forced, HostFrame& frame) {
    const bool inside = rootX >= output_.left && rootX < output_.right && rootY >= output_.top && rootY < output_.bottom;
    const bool visible = shape != nullptr && inside;
    POINT position{rootX - output_.left, rootY - output_.top};
    if (shape != nullptr) {
        position.x -= shape->info.HotSpot.x;
        position.y -= shape->info.HotSpot.y;
    }
    const bool newShape = visible && (!shapeDelivered_ || deliveredSerial_ != shapeSerial);
    const bool moved = visible && (position.x != reportedPosition_.x || position.y != reportedPosition_.y);
    if (!forced && !newShape && !moved && visible == reportedVisible_) return;

    frame.lastMouseUpdateTime = now;
    frame.pointer.Position = position;
    frame.pointer.Visible = visible ? TRUE : FALSE;
    reportedVisible_ = visible;
    reportedPosition_ = position;
    if (newShape) {
        frame.shapeChanged = true;
        frame.shape.info = shape->info;
        frame.shape.bytes.assign(shape->bytes.begin(), shape->bytes.end());
        shapeDelivered_ = true;
        deliveredSerial_ = shapeSerial;
    }
}

}  // namespace platform::x11
