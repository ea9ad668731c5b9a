#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "win32/PostedMessages.h"

namespace {

using platform::win32::PostedMessages;

// Random pushes and removals anywhere, against a plain deque, so that the
// ring's wrap-around, growth and both shift directions all get exercised.
TEST(PostedMessagesTest, BehavesLikeAnOrderedList) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    PostedMessages ring;
    std::deque<UINT> reference;
    UINT next = 1;
    for (int step = 0; step < 20000; ++step) {
        const bool push = reference.empty() || random() % 100 < 55;
        if (push) {
            MSG msg{};
            msg.message = next;
            ring.PushBack(msg);
            reference.push_back(next++);
        } else {
            // Mostly the oldest, as a message loop takes them.
            const size_t index = random() % 3 == 0 ? random() % reference.size() : 0;
            ASSERT_EQ(ring.At(index).message, reference[index]);
            ring.Erase(index);
            reference.erase(reference.begin() + long(index));
        }
        ASSERT_EQ(ring.Size(), reference.size());
    }
    for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(ring.At(i).message, reference[i]) << i;
    ring.Clear();
    EXPECT_EQ(ring.Size(), 0u);
}

}  // namespace
