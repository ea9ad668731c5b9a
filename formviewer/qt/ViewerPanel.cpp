#include "ViewerPanel.h"

#include <algorithm>
#include <memory>

#include <QKeyEvent>
#include <QMouseEvent>

#include "hosts/sim/SimulatedWindow.h"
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
        KeepInMemoryWindowInStep(isVisible());
    }
    return Window;
}

void TViewerPanel::KeepInMemoryWindowInStep(bool Shown) {
    if (Window == nullptr) return;
    const std::shared_ptr<platform::IHostWindow> Host = platform::win32::HostWindowOf(Window);
    if (!platform::sim::SimulatedWindow::Behind(Host.get())) return;
    const auto Width = static_cast<uint32_t>(std::max(width(), 0));
    const auto Height = static_cast<uint32_t>(std::max(height(), 0));
    uint32_t HostWidth = 0;
    uint32_t HostHeight = 0;
    Host->GetClientSize(HostWidth, HostHeight);
    if (HostWidth != Width || HostHeight != Height) Host->SetClientSize(Width, Height);
    Host->Show(Shown);
    // Delivered now rather than on the next pump, so that the window's size
    // and visibility are current before the messages below.
    Host->Pump();
}

void TViewerPanel::Send(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Window != nullptr) SendMessageW(Window, Msg, WParam, LParam);
}

void TViewerPanel::paintEvent(QPaintEvent*) {}

void TViewerPanel::resizeEvent(QResizeEvent*) {
    KeepInMemoryWindowInStep(isVisible());
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
}

void TViewerPanel::showEvent(QShowEvent*) {
    KeepInMemoryWindowInStep(true);
    Send(WM_SHOWWINDOW, TRUE, 0);
}

void TViewerPanel::hideEvent(QHideEvent*) {
    KeepInMemoryWindowInStep(false);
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
