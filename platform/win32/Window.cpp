#include "Window.h"

#include <algorithm>

#include "MessageQueue.h"

namespace platform::win32 {
namespace {
std::atomic<uint64_t> nextListenerId{1};
}

Window::Window(WindowParams params)
    : handle_(params.handle),
      parent_(params.parent),
      queue_(std::move(params.queue)),
      instance_(params.instance),
      style_(params.style),
      childWidth_(params.clientWidth),
      childHeight_(params.clientHeight),
      procedure_(params.procedure),
      sink_(*this),
      windowClass_(std::move(params.windowClass)) {}

DWORD Window::ThreadId() const { return queue_->ThreadId(); }

void Window::AttachHost(std::shared_ptr<IHostWindow> host) {
    host->SetSink(&sink_);
    std::lock_guard lock(mutex_);
    host_ = std::move(host);
}

std::shared_ptr<IHostWindow> Window::Host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

void Window::GetClientSize(uint32_t& width, uint32_t& height) const {
    if (auto host = Host()) {
        host->GetClientSize(width, height);
        return;
    }
    width = childWidth_;
    height = childHeight_;
}

bool Window::SetVisible(bool visible) {
    visible_ = visible;
    return visible && !everShown_.exchange(true);
}

void Window::ReleaseResources() {
    std::shared_ptr<IHostWindow> host;
    std::shared_ptr<const WindowClass> windowClass;
    {
        std::lock_guard lock(mutex_);
        host.swap(host_);
        windowClass.swap(windowClass_);
        listeners_.clear();
    }
    visible_ = false;
    if (host) {
        host->SetSink(nullptr);
        host->Show(false);
    }
    // `host` is destroyed here unless a Pump further up this thread's stack
    // still holds it; that one lets it go when it returns.
}

uint64_t Window::AddVisibilityListener(VisibilityListener listener) {
    const uint64_t id = nextListenerId++;
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Window::RemoveVisibilityListener(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const auto& entry) { return entry.first == id; });
}

void Window::NotifyVisibility(bool visible) {
    // Called without the lock, so that a listener may add or remove listeners.
    std::vector<std::pair<uint64_t, VisibilityListener>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners = listeners_;
    }
    for (const auto& [id, listener] : listeners) listener(visible);
}

}  // namespace platform::win32
