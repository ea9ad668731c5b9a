#include "EngineScript.h"

namespace test_support {

namespace {

std::atomic<EngineScript*> running{nullptr};

}  // namespace

EngineScript& Script() { return *running.load(); }
void SetScript(EngineScript* script) { running = script; }

std::string EventState(HANDLE event) {
    switch (WaitForSingleObjectEx(event, 0, FALSE)) {
        case WAIT_OBJECT_0:
            return "set";
        case WAIT_TIMEOUT:
            return "clear";
        default:
            return "closed";
    }
}

std::string EngineScript::EventStates() const {
    if (!lastStart.terminateThreadsEvent) return {};
    return "terminate=" + EventState(lastStart.terminateThreadsEvent) +
           " expected=" + EventState(lastStart.expectedErrorEvent);
}

void EngineScript::Log(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void EngineScript::LogUnlessRepeated(std::string entry) {
    std::lock_guard lock(mutex_);
    if (entries_.empty() || entries_.back() != entry) entries_.push_back(std::move(entry));
}

std::vector<std::string> EngineScript::Journal() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace test_support
