// Runs the window viewer on the test's thread with the fake engine, on a
// fresh simulated host, and leaves no window, class or message behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "WindowViewerMain.h"
#include "InstallSimulatedHost.h"

class LoopFixture : public testing::Test {
protected:
    LoopFixture() { SetScript(&script); }
    ~LoopFixture() override {
        if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClassW(MAIN_WINDOW_CLASS, GetModuleHandleW(nullptr));
        MainWindow = nullptr;
        SetScript(nullptr);
    }

    int Run(const std::vector<std::wstring>& arguments = {}) {
        return WindowViewerMain<FakeOutputManager, FakeThreadManager, FakeDynamicWait>(arguments);
    }

    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : host->MessageBoxes().Shown()) texts.push_back(box.text);
        return texts;
    }

    std::shared_ptr<platform::sim::SimulatedHost> host = platform::sim::InstallSimulatedHostForTest();
    LoopScript script;
};
