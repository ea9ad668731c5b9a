#include "FaultPlan.h"

namespace platform {

void FaultPlan::FailCall(std::string_view call, uint32_t nth, HRESULT code, uint32_t count) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(call);
    if (it == entries_.end()) it = entries_.emplace(std::string(call), Entry{}).first;
    Entry& entry = it->second;
    entry.firstFailing = nth == 0 || count == 0 ? 0 : entry.checks + nth;
    entry.lastFailing = entry.firstFailing == 0 ? 0 : entry.firstFailing + count - 1;
    entry.code = code;
}

void FaultPlan::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool FaultPlan::ShouldFail(std::string_view call, HRESULT& code) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(call);
    if (it == entries_.end()) it = entries_.emplace(std::string(call), Entry{}).first;
    Entry& entry = it->second;
    const uint32_t check = ++entry.checks;
    if (entry.firstFailing == 0 || check < entry.firstFailing || check > entry.lastFailing) return false;
    code = entry.code;
    return true;
}

uint32_t FaultPlan::CallCount(std::string_view call) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(call);
    return it == entries_.end() ? 0 : it->second.checks;
}

}  // namespace platform
