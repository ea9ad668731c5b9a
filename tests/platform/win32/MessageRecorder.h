// A window class whose procedure records every message (on any thread) and
// then behaves as DefWindowProcW, and a fixture that creates its windows.
#pragma once

#include <mutex>
#include <vector>

#include "TestWindow.h"
#include "Win32TestFixture.h"

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

class MessageRecorder {
public:
    void Record(const RecordedMessage& m) {
        std::lock_guard lock(mutex_);
        messages_.push_back(m);
    }
    std::vector<RecordedMessage> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<UINT> Numbers() const {
        std::lock_guard lock(mutex_);
        std::vector<UINT> numbers;
        for (const RecordedMessage& m : messages_) numbers.push_back(m.message);
        return numbers;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
};

inline MessageRecorder* activeRecorder = nullptr;

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (activeRecorder != nullptr) activeRecorder->Record({hwnd, message, wParam, lParam, GetCurrentThreadId()});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline constexpr const wchar_t* kRecordingClass = L"SkyriftRecordingWindow";

class RecordingWindowTest : public Win32Test {
protected:
    void SetUp() override {
        ASSERT_NE(test_support::RegisterTestWindowClass(kRecordingClass, RecordingProc), 0);
        test_support::DiscardPendingMessages();
        activeRecorder = &recorder;
    }
    void TearDown() override {
        for (HWND hwnd : created) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        // The test thread's queue outlives each test; nothing may leak across.
        test_support::DiscardPendingMessages();
        activeRecorder = nullptr;
    }
    HWND CreateRecordingWindow(DWORD style = WS_OVERLAPPEDWINDOW, int width = 300, int height = 200) {
        HWND hwnd = CreateWindowExW(0, kRecordingClass, L"test window", style, 0, 0, width, height, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd != nullptr) created.push_back(hwnd);
        return hwnd;
    }

    MessageRecorder recorder;
    std::vector<HWND> created;
};
