// The viewer panel: a native child widget that the toolkit never paints (no
// double buffering, no background), whose window the swap chain draws into.
// It has a window handle of our platform (WrapNativeWindow of its native
// window) and turns the toolkit's events for it into the window messages the
// handle's procedure receives.
#pragma once

#include <QWidget>

#include <windows.h>

class TViewerPanel final : public QWidget {
public:
    explicit TViewerPanel(QWidget* Parent);
    ~TViewerPanel() override;

    // The panel's window handle, made together with its native window on the
    // first call; null when the platform cannot wrap the native window.
    HWND Handle();

    // The swap chain alone draws here.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

private:
    // Tells the host window the panel's size and visibility (a host without
    // a window system learns them only this way).
    void FollowPanel(bool Shown);
    void Send(UINT Msg, WPARAM WParam, LPARAM LParam);

    HWND Window = nullptr;
};
