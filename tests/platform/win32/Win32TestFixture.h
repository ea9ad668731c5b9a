// Every Win32 test starts on a fresh simulated host with a test clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <windows.h>

#include "InstallSimulatedHost.h"

class Win32Test : public ::testing::Test {
protected:
    std::shared_ptr<platform::sim::SimulatedHost> host = platform::sim::InstallSimulatedHostForTest();
};

// Closes a handle when the test leaves its scope, even on a failed assertion.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != nullptr) CloseHandle(handle);
    }
};
