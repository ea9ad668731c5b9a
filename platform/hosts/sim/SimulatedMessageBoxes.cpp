#include "SimulatedMessageBoxes.h"

#include <cstdio>

#include <windows.h>

#include "hosts/toolkit/TextEncoding.h"

namespace platform::sim {
int SimulatedMessageBoxes::Show(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(Record{text, caption, type, std::this_thread::get_id()});
    }
    const std::string line = toolkit::ToUtf8(caption) + ": " + toolkit::ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return IDOK;
}

std::vector<SimulatedMessageBoxes::Record> SimulatedMessageBoxes::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void SimulatedMessageBoxes::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}

}  // namespace platform::sim
