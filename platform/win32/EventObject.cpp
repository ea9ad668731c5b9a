#include "EventObject.h"

#include <map>
#include <string>

#include "EntryPoint.h"
#include "HandleTable.h"

namespace platform::win32 {

void EventObject::Set() {
    {
        std::lock_guard lock(DispatcherMutex());
        signalled_ = true;
    }
    DispatcherSignal().notify_all();
}

void EventObject::Reset() {
    std::lock_guard lock(DispatcherMutex());
    signalled_ = false;
}

namespace {

// Named events: a second creation under the same name opens the first.
class EventNames {
public:
    static EventNames& Instance() {
        static EventNames* const names = new EventNames;
        return *names;
    }

    // The existing event of that name, or `fresh` registered under it.
    std::shared_ptr<EventObject> OpenOrAdd(const std::wstring& name, const std::shared_ptr<EventObject>& fresh,
                                           bool& existed) {
        std::lock_guard lock(mutex_);
        std::weak_ptr<EventObject>& slot = events_[name];
        if (auto existing = slot.lock()) {
            existed = true;
            return existing;
        }
        existed = false;
        slot = fresh;
        return fresh;
    }

private:
    std::mutex mutex_;
    std::map<std::wstring, std::weak_ptr<EventObject>> events_;
};

std::shared_ptr<EventObject> EventOf(HANDLE handle) { return HandleTable::Instance().LookupAs<EventObject>(handle); }

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                                      LPCWSTR lpName) {
    return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
        if (PlannedLastError("CreateEventW")) return nullptr;
        auto event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
        bool existed = false;
        if (lpName != nullptr && *lpName != L'\0') {
            event = EventNames::Instance().OpenOrAdd(lpName, event, existed);
        }
        HANDLE handle = HandleTable::Instance().Insert(std::move(event));
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    });
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        auto event = EventOf(hEvent);
        if (!event) return Fail(ERROR_INVALID_HANDLE, FALSE);
        event->Set();
        return TRUE;
    });
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        auto event = EventOf(hEvent);
        if (!event) return Fail(ERROR_INVALID_HANDLE, FALSE);
        event->Reset();
        return TRUE;
    });
}
