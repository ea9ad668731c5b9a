// Runs the window viewer on the test's thread with the fake engine, on a
// fresh simulated host, and leaves no window, class or message behind.
//
// By default output set-up succeeds and, as the real swap chain does, reports
// the window visible with WM_OCCLUSION_STATUS; the first drawing closes the
// window. A loop that goes on calling the engine past the script ends with a
// failure and a quit message instead of spinning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "InstallSimulatedHost.h"
#include "MainWindow.h"
#include "WindowViewerMain.h"
#include "WindowViewerReset.h"

using test_support::Script;

class LoopFixture : public testing::Test {
protected:
    LoopFixture() {
        script.initializeOutput = [](int) {
            PostMessageW(MainWindow, WM_OCCLUSION_STATUS, 0, 0);
            return OUTCOME_SUCCESS;
        };
        script.renderToWindow = [](int, bool&) {
            PostMessageW(MainWindow, WM_CLOSE, 0, 0);
            return OUTCOME_SUCCESS;
        };
        script.callLimit = 1000;
        script.stopRunaway = [] { PostQuitMessage(99); };
        test_support::SetScript(&script);
    }
    ~LoopFixture() override {
        ResetWindowViewer();
        test_support::SetScript(nullptr);
    }

    int Run(const std::vector<std::wstring>& arguments = {}) {
        const int code = WindowViewerMain<test_support::FakeOutputManager, test_support::FakeThreadManager,
                                          test_support::FakeDynamicWait>(arguments);
        for (const HWND window : script.initializeWindows) {
            EXPECT_EQ(window, MainWindow) << "every set-up is for the program's window";
        }
        return code;
    }

    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : host->MessageBoxes().Shown()) texts.push_back(box.text);
        return texts;
    }

    std::shared_ptr<platform::sim::SimulatedHost> host = platform::sim::InstallSimulatedHostForTest();
    test_support::EngineScript script;
};
