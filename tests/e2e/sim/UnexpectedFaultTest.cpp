// Unexpected faults end the viewer: exactly one message box, every capture
// thread stopped and joined, exit code 0. Among them the exception that a
// capture thread meets (an unknown display rotation), which must neither end
// the process nor leave its output silently frozen.
#include "SystemFixture.h"

namespace system_test {
namespace {

using platform::HostOutputDesc;

struct UnexpectedFault {
    const char* Name;
    std::vector<HostOutputDesc> Outputs;
    std::function<void(platform::sim::SimulatedHost&, platform::sim::SimulatedDesktop&)> Inject;
    std::wstring Box;
};

void PrintTo(const UnexpectedFault& Fault, std::ostream* Stream) { *Stream << Fault.Name; }

std::vector<HostOutputDesc> TwoOutputs() {
    return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200}), MakeOutput(L"\\\\.\\DISPLAY2", {320, 0, 480, 120})};
}

std::vector<HostOutputDesc> SeventeenOutputs() {
    std::vector<HostOutputDesc> Outputs;
    for (LONG Index = 0; Index < 17; ++Index)
        Outputs.push_back(MakeOutput(L"\\\\.\\DISPLAY", {Index * 16, 0, Index * 16 + 16, 16}));
    return Outputs;
}

class UnexpectedFaultTest : public SystemTest, public testing::WithParamInterface<UnexpectedFault> {};

TEST_P(UnexpectedFaultTest, ShowsOneBoxJoinsEveryThreadAndExitsWithZero) {
    const UnexpectedFault& Fault = GetParam();
    StartDesktop(Fault.Outputs);
    Fault.Inject(*Host, *Desktop);

    ViewerRun Run(Host);
    EXPECT_EQ(Run.Join(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Fault.Box});
    EXPECT_EQ(Desktop->OpenDuplicationCount(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 0u);
}

void Nothing(platform::sim::SimulatedHost&, platform::sim::SimulatedDesktop&) {}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnexpectedFaultTest,
    testing::Values(
        UnexpectedFault{"NoDuplicationLeft", TwoOutputs(),
                        [](auto&, auto& Desktop) { Desktop.FailDuplications(DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, 1); },
                        L"There is already the maximum number of applications using the Desktop Duplication API "
                        L"running, please close one of those applications and then try again."},
        // The first query is the output set-up's, the second the capture thread's.
        UnexpectedFault{"KeyedMutexQueryFails",
                        {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200})},
                        [](auto& Host, auto&) {
                            Host.Faults().FailCall("QueryInterface(IDXGIKeyedMutex)", 2, E_NOINTERFACE);
                        },
                        L"Failed to get keyed mutex interface in spawned thread with 80004002"},
        UnexpectedFault{"UnknownRotation",
                        {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200}),
                         MakeOutput(L"\\\\.\\DISPLAY2", {320, 0, 480, 120}, static_cast<DXGI_MODE_ROTATION>(5))},
                        Nothing, L"Assertion failure (Common\\Displaymanager, line 342)"},
        UnexpectedFault{"MoreOutputsThanThreads", SeventeenOutputs(), Nothing,
                        L"The desktop has more outputs than can be duplicated at once (at most 16). Duplicate a "
                        L"single output instead."}),
    [](const testing::TestParamInfo<UnexpectedFault>& Info) { return Info.param.Name; });

}  // namespace
}  // namespace system_test
