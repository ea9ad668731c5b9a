// Failure classification against the expected-error lists and the device's
// removal reason, and the text of the boxes shown for unexpected failures.
#include <climits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CommonUnit.h"
#include "RemovalReasonDevice.h"
#include "InstallSimulatedHost.h"

namespace {

using platform::sim::SimulatedHost;

class ClassifyFailureTest : public testing::Test {
protected:
    std::shared_ptr<SimulatedHost> host = platform::sim::InstallSimulatedHostForTest();

    // The one box shown since the last call, or none.
    std::optional<std::wstring> TakeBoxText() {
        auto boxes = host->MessageBoxes().Shown();
        host->MessageBoxes().Clear();
        EXPECT_LE(boxes.size(), 1u);
        if (boxes.empty()) return std::nullopt;
        EXPECT_EQ(boxes[0].caption, L"Error");
        EXPECT_EQ(boxes[0].type, static_cast<uint32_t>(MB_OK));
        return boxes[0].text;
    }
};

struct ClassifyCase {
    const char* name;
    std::optional<HRESULT> removalReason;  // none: no device passed
    HRESULT hr;
    const HRESULT* list;
    TOUTCOME outcome;
    const wchar_t* boxText;  // null: no box
};

TEST_F(ClassifyFailureTest, DeviceReasonAndListDecide) {
    const ClassifyCase cases[] = {
        {"listed code, no device", std::nullopt, DXGI_ERROR_ACCESS_LOST, SYSTEM_TRANSITION_ERRORS,
         OUTCOME_EXPECTED_ERROR, nullptr},
        {"no list is always unexpected", std::nullopt, DXGI_ERROR_ACCESS_LOST, nullptr, OUTCOME_UNEXPECTED_ERROR,
         L"Step failed with 887A0026"},
        {"healthy device: listed code", S_OK, DXGI_ERROR_ACCESS_LOST, FRAME_INFO_ERRORS, OUTCOME_EXPECTED_ERROR,
         nullptr},
        {"healthy device: unlisted code", S_OK, E_INVALIDARG, SYSTEM_TRANSITION_ERRORS, OUTCOME_UNEXPECTED_ERROR,
         L"Step failed with 80070057"},
        {"reset device turns a bad argument into removal", DXGI_ERROR_DEVICE_RESET, E_INVALIDARG,
         SYSTEM_TRANSITION_ERRORS, OUTCOME_EXPECTED_ERROR, nullptr},
        {"removed device", DXGI_ERROR_DEVICE_REMOVED, E_FAIL, CREATE_DUPLICATION_ERRORS, OUTCOME_EXPECTED_ERROR,
         nullptr},
        {"hung counts as removed", DXGI_ERROR_DEVICE_HUNG, E_FAIL, FRAME_INFO_ERRORS, OUTCOME_EXPECTED_ERROR,
         nullptr},
        {"driver error counts as removed", DXGI_ERROR_DRIVER_INTERNAL_ERROR, E_FAIL, SYSTEM_TRANSITION_ERRORS,
         OUTCOME_EXPECTED_ERROR, nullptr},
        {"reason above E_OUTOFMEMORY counts as removed", E_INVALIDARG, E_FAIL, SYSTEM_TRANSITION_ERRORS,
         OUTCOME_EXPECTED_ERROR, nullptr},
        {"non-negative reason counts as removed", S_FALSE, E_FAIL, SYSTEM_TRANSITION_ERRORS, OUTCOME_EXPECTED_ERROR,
         nullptr},
        {"out of memory passes through", E_OUTOFMEMORY, DXGI_ERROR_DEVICE_REMOVED, SYSTEM_TRANSITION_ERRORS,
         OUTCOME_UNEXPECTED_ERROR, L"Step failed with 8007000E"},
        {"reasons below E_OUTOFMEMORY pass through", E_FAIL, DXGI_ERROR_DEVICE_REMOVED, SYSTEM_TRANSITION_ERRORS,
         OUTCOME_UNEXPECTED_ERROR, L"Step failed with 80004005"},
        {"removal at an output enumeration", DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_NOT_FOUND, ENUM_OUTPUTS_ERRORS,
         OUTCOME_UNEXPECTED_ERROR, L"Step failed with 887A0005"},
        {"positive Win32 error shows the text alone", std::nullopt, ERROR_CLASS_ALREADY_EXISTS, nullptr,
         OUTCOME_UNEXPECTED_ERROR, L"Step failed"},
        {"success is never listed", std::nullopt, S_OK, SYSTEM_TRANSITION_ERRORS, OUTCOME_UNEXPECTED_ERROR,
         L"Step failed"},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RemovalReasonDevice> device;
        if (c.removalReason) device.emplace(*c.removalReason);
        ID3D11Device* devicePointer = device ? &*device : nullptr;

        EXPECT_EQ(ClassifyFailure(devicePointer, L"Step failed", L"Error", c.hr, c.list), c.outcome);
        const std::optional<std::wstring> text = TakeBoxText();
        const std::optional<std::wstring> expected =
            c.boxText ? std::optional<std::wstring>(c.boxText) : std::nullopt;
        EXPECT_EQ(text, expected);
        if (device) {
            EXPECT_EQ(device->ReasonQueries(), 1);
        }
    }
}

TEST_F(ClassifyFailureTest, ListMembership) {
    struct MembershipCase {
        const char* listName;
        const HRESULT* list;
        std::initializer_list<HRESULT> members;
        std::initializer_list<HRESULT> strangers;
    };
    const HRESULT waitAbandoned = static_cast<HRESULT>(WAIT_ABANDONED);
    const MembershipCase cases[] = {
        {"SYSTEM_TRANSITION_ERRORS", SYSTEM_TRANSITION_ERRORS,
         {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_ACCESS_LOST, waitAbandoned},
         {E_ACCESSDENIED, DXGI_ERROR_NOT_FOUND, static_cast<HRESULT>(WAIT_TIMEOUT)}},
        {"CREATE_DUPLICATION_ERRORS", CREATE_DUPLICATION_ERRORS,
         {DXGI_ERROR_DEVICE_REMOVED, E_ACCESSDENIED, DXGI_ERROR_UNSUPPORTED, DXGI_ERROR_SESSION_DISCONNECTED},
         {DXGI_ERROR_ACCESS_LOST, DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, waitAbandoned}},
        {"FRAME_INFO_ERRORS", FRAME_INFO_ERRORS, {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_ACCESS_LOST},
         {DXGI_ERROR_WAIT_TIMEOUT, E_ACCESSDENIED, waitAbandoned}},
        {"ENUM_OUTPUTS_ERRORS", ENUM_OUTPUTS_ERRORS, {DXGI_ERROR_NOT_FOUND},
         {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_ACCESS_LOST}},
    };
    for (const MembershipCase& c : cases) {
        for (HRESULT member : c.members) {
            SCOPED_TRACE(testing::Message() << c.listName << " holds " << std::hex << member);
            EXPECT_EQ(ClassifyFailure(nullptr, L"m", L"Error", member, c.list), OUTCOME_EXPECTED_ERROR);
            EXPECT_EQ(TakeBoxText(), std::nullopt);
        }
        for (HRESULT stranger : c.strangers) {
            SCOPED_TRACE(testing::Message() << c.listName << " lacks " << std::hex << stranger);
            EXPECT_EQ(ClassifyFailure(nullptr, L"m", L"Error", stranger, c.list), OUTCOME_UNEXPECTED_ERROR);
            EXPECT_TRUE(TakeBoxText().has_value());
        }
    }
}

TEST_F(ClassifyFailureTest, ShowErrorMessageFormatsNegativeCodesOnly) {
    const struct {
        int32_t code;
        const wchar_t* text;
    } cases[] = {
        {DXGI_ERROR_DEVICE_REMOVED, L"Failed to present with 887A0005"},
        {INT_MIN, L"Failed to present with 80000000"},
        {-1, L"Failed to present with FFFFFFFF"},
        {0, L"Failed to present"},
        {5, L"Failed to present"},
        {INT_MAX, L"Failed to present"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        ShowErrorMessage(L"Failed to present", L"Error", c.code);
        EXPECT_EQ(TakeBoxText(), std::wstring(c.text));
    }
}

TEST_F(ClassifyFailureTest, ShowErrorMessageKeepsTitleAndLongText) {
    const std::wstring longText(300, L'x');
    ShowErrorMessage(longText.c_str(), L"Proper usage", E_UNEXPECTED);
    const auto boxes = host->MessageBoxes().Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Proper usage");
    EXPECT_EQ(boxes[0].text, longText + L" with 8000FFFF");
}

}  // namespace
