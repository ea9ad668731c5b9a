#include "ViewerPanel.h"

#include <algorithm>
#include <memory>

#include <QKeyEvent>
#include <QMouseEvent>

#include "win32/WindowAccess.h"

namespace {

LPARAM PointParam(const QMouseEvent& Event) {
    const QPoint Point = Event.position().toPoint();
    return MAKELPARAM(Point.x(), Point.y());
}

UINT ButtonMessage(Qt::MouseButton Button, bool Pressed) {
    switch (Button) {
        case Qt::LeftButton:
            return Pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case Qt::RightButton:
            return Pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        default:
            return 0;
    }
}

}  // namespace

TViewerPanel::TViewerPanel(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

TViewerPanel::~TViewerPanel() {
    if (Window != nullptr) DestroyWindow(Window);
}

HWND TViewerPanel::Handle() {
    if (Window == nullptr) {
        Window = platform::win32::WrapNativeWindow(static_cast<uintptr_t>(winId()));
        FollowPanel(isVisible());
    }
    return Window;
}

void TViewerPanel::FollowPanel(bool Shown) {
    if (Window == nullptr) return;
    const std::shared_ptr<platform::IHostWindow> Host = platform::win32::HostWindowOf(Window);
    if (!Host) return;
    Host->FollowToolkit(static_cast<uint32_t>(std::max(width(), 0)), static_cast<uint32_t>(std::max(height(), 0)),
                        Shown);
}

void TViewerPanel::Send(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Window != nullptr) SendMessageW(Window, Msg, WParam, LParam);
}

void TViewerPanel::paintEvent(QPaintEvent*) {}

void TViewerPanel::resizeEvent(QResizeEvent*) {
    FollowPanel(isVisible());
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
}

void TViewerPanel::showEvent(QShowEvent*) {
    FollowPanel(true);
    Send(WM_SHOWWINDOW, TRUE, 0);
}

void TViewerPanel::hideEvent(QHideEvent*) {
    FollowPanel(false);
    Send(WM_SHOWWINDOW, FALSE, 0);
}

void TViewerPanel::mouseMoveEvent(QMouseEvent* Event) { Send(WM_MOUSEMOVE, 0, PointParam(*Event)); }

void TViewerPanel::mousePressEvent(QMouseEvent* Event) {
    if (const UINT Msg = ButtonMessage(Event->button(), true)) Send(Msg, 0, PointParam(*Event));
}

void TViewerPanel::mouseReleaseEvent(QMouseEvent* Event) {
    if (const UINT Msg = ButtonMessage(Event->button(), false)) Send(Msg, 0, PointParam(*Event));
}

void TViewerPanel::keyPressEvent(QKeyEvent* Event) { Send(WM_KEYDOWN, Event->nativeVirtualKey(), 0); }

void TViewerPanel::keyReleaseEvent(QKeyEvent* Event) { Send(WM_KEYUP, Event->nativeVirtualKey(), 0); }
