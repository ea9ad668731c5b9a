// The posted messages of one queue, oldest first, in a ring that keeps its
// storage: taking the oldest is O(1) and nothing is allocated once the ring
// has grown to the queue's busiest length.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

namespace platform::win32 {

class PostedMessages {
public:
    size_t Size() const { return count_; }
    const MSG& At(size_t index) const { return slots_[Slot(index)]; }

    void PushBack(const MSG& msg) {
        if (count_ == slots_.size()) Grow();
        slots_[Slot(count_)] = msg;
        ++count_;
    }

    // Removes the `index`-th oldest, shifting whichever side is shorter.
    void Erase(size_t index) {
        if (index < count_ / 2) {
            for (size_t i = index; i > 0; --i) slots_[Slot(i)] = slots_[Slot(i - 1)];
            head_ = (head_ + 1) % slots_.size();
        } else {
            for (size_t i = index; i + 1 < count_; ++i) slots_[Slot(i)] = slots_[Slot(i + 1)];
        }
        --count_;
    }

    void Clear() {
        head_ = 0;
        count_ = 0;
    }

private:
    size_t Slot(size_t index) const { return (head_ + index) % slots_.size(); }

    void Grow() {
        std::vector<MSG> grown(slots_.empty() ? 16 : slots_.size() * 2);
        for (size_t i = 0; i < count_; ++i) grown[i] = At(i);
        slots_.swap(grown);
        head_ = 0;
    }

    std::vector<MSG> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace platform::win32
