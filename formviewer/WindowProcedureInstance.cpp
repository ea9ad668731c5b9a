#include "WindowProcedureInstance.h"

#include <map>
#include <mutex>

namespace {

struct TBindings {
    std::mutex Mutex;
    std::map<HWND, const TWindowProcedureInstance::THandler*> Handlers;
};

TBindings& Bindings() {
    static TBindings Instance;
    return Instance;
}

}  // namespace

TWindowProcedureInstance::TWindowProcedureInstance(HWND Window, THandler Handler)
    : Window(Window), Handler(std::move(Handler)) {
    TBindings& All = Bindings();
    std::lock_guard Lock(All.Mutex);
    All.Handlers[Window] = &this->Handler;
}

TWindowProcedureInstance::~TWindowProcedureInstance() {
    TBindings& All = Bindings();
    std::lock_guard Lock(All.Mutex);
    const auto Found = All.Handlers.find(Window);
    if (Found != All.Handlers.end() && Found->second == &Handler) All.Handlers.erase(Found);
}

LRESULT CALLBACK TWindowProcedureInstance::Dispatch(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    const THandler* Handler = nullptr;
    {
        TBindings& All = Bindings();
        std::lock_guard Lock(All.Mutex);
        const auto Found = All.Handlers.find(Window);
        if (Found != All.Handlers.end()) Handler = Found->second;
    }
    // Not held while the handler runs: it may send the window more messages.
    // A window's messages all run on its own thread, which also destroys the
    // instance, so the handler outlives the call.
    if (Handler == nullptr) return DefWindowProcW(Window, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    (*Handler)(Message);
    return Message.Result;
}
