#include "SimulatedMessageBoxes.h"

#include <cstdio>

#include <windows.h>

namespace platform::sim {
namespace {

// wchar_t holds UTF-32 here.
std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = uint32_t(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int SimulatedMessageBoxes::Show(const std::wstring& text, const std::wstring& caption, uint32_t type) {
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(Record{text, caption, type, std::this_thread::get_id()});
    }
    const std::string line = ToUtf8(caption) + ": " + ToUtf8(text) + "\n";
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
