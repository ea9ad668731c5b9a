// A host window's sink that records every notice, for tests of the hosts'
// windows (one thread: the window's owner).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "seam/HostWindows.h"

namespace test_support {

struct RecordingWindowSink : platform::IHostWindowSink {
    void OnClientResized(uint32_t width, uint32_t height) override { sizes.emplace_back(width, height); }
    void OnCloseRequested() override { ++closes; }
    void OnDestroyed() override { ++destructions; }
    void OnVisibilityChanged(bool visible) override { visibility.push_back(visible); }
    void OnInput(uint32_t message, uintptr_t, intptr_t) override { inputs.push_back(message); }

    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    int closes = 0;
    int destructions = 0;
    std::vector<bool> visibility;
    std::vector<uint32_t> inputs;  // the messages
};

}  // namespace test_support
