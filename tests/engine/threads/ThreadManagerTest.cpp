// The thread manager in both of its forms and the capture threads it runs,
// with the test playing the presentation side: it owns the shared surface,
// takes key 1 to look at it and hands key 0 back.
#include <algorithm>

#include "OwnedHandle.h"
#include "SystemFixture.h"
#include "TestDevice.h"
#include "ThreadManager.h"
#include "TextureDescription.h"
#include "d3d11/DxgiInterop.h"

namespace system_test {
namespace {

using platform::HostOutputDesc;

constexpr HRESULT KEY_TIMEOUT = static_cast<HRESULT>(WAIT_TIMEOUT);

std::vector<HostOutputDesc> ThreeOutputs() {
    return {MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 320, 200}), MakeOutput(L"\\\\.\\DISPLAY2", {-256, -64, 0, 136}),
            MakeOutput(L"\\\\.\\DISPLAY3", {320, 40, 440, 280}, DXGI_MODE_ROTATION_ROTATE90)};
}

bool IsSignalled(const TOwnedHandle& Event) { return WaitForSingleObjectEx(Event.Get(), 0, FALSE) == WAIT_OBJECT_0; }

template <class TForm>
class ThreadManagerTest : public SystemTest {
protected:
    void TearDown() override {
        SetEvent(TerminateThreadsEvent.Get());
        Manager.WaitForThreadTermination();
        Manager.ReleaseThreads();
    }

    // The desktop, and a shared surface over the part SingleOutput covers.
    void Prepare(std::vector<HostOutputDesc> Outputs, INT Single = -1) {
        StartDesktop(std::move(Outputs));
        UnexpectedErrorEvent = TOwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ExpectedErrorEvent = TOwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        TerminateThreadsEvent = TOwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        SingleOutput = Single;
        Bounds = CapturedBounds(Desktop->Outputs(), Single);
        Device = test_support::CreateDevice();
        ASSERT_TRUE(Device);
        const D3D11_TEXTURE2D_DESC Desc = test_support::TextureDesc(
            static_cast<UINT>(Bounds.right - Bounds.left), static_cast<UINT>(Bounds.bottom - Bounds.top),
            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, D3D11_USAGE_DEFAULT, 0,
            D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX);
        ASSERT_EQ(Device->CreateTexture2D(&Desc, nullptr, &Surface), S_OK);
        ASSERT_EQ(Surface.As(&KeyedMutex), S_OK);
        SharedHandle = test_support::SharedHandleOf(Surface.Get());
        ASSERT_NE(SharedHandle, nullptr);
    }

    TOUTCOME Start(INT OutputCount) {
        return Manager.StartThreads(SingleOutput, OutputCount, UnexpectedErrorEvent.Get(), ExpectedErrorEvent.Get(),
                                    TerminateThreadsEvent.Get(), SharedHandle, Bounds);
    }

    void Stop() {
        SetEvent(TerminateThreadsEvent.Get());
        Manager.WaitForThreadTermination();
    }

    // Takes key 1 as the presentation side does; the result of AcquireSync.
    HRESULT TakeKey1() { return KeyedMutex->AcquireSync(1, 10); }

    // Waits until the surface, looked at under key 1, is the desktop.
    bool SurfaceShowsDesktop() {
        const bool Shown = Eventually([&] {
            const HRESULT hr = TakeKey1();
            if (hr != S_OK) return false;
            platform::d3d11::interop::TexturePixels Storage;
            const bool Read = platform::d3d11::interop::ReadPixels(Surface.Get(), Storage);
            const Image Shown = FromBgra(Storage.data, Storage.rowPitch, Storage.width, Storage.height);
            KeyedMutex->ReleaseSync(0);
            return Read && presentation_test::MaxChannelDifference(Shown, ExpectedDesktop(*Desktop, SingleOutput)) == 0;
        });
        EXPECT_TRUE(Shown) << "the shared surface never showed the desktop";
        return Shown;
    }

    std::vector<uint32_t> PausesOfThisThread() const {
        std::vector<uint32_t> Pauses = SleepsOf(std::this_thread::get_id());
        // The thread-object form yields (Sleep(0)) after every start.
        std::erase(Pauses, 0u);
        return Pauses;
    }

    TOwnedHandle UnexpectedErrorEvent;
    TOwnedHandle ExpectedErrorEvent;
    TOwnedHandle TerminateThreadsEvent;
    INT SingleOutput = -1;
    RECT Bounds{};
    ComPtr<ID3D11Device> Device;
    ComPtr<ID3D11Texture2D> Surface;
    ComPtr<IDXGIKeyedMutex> KeyedMutex;
    HANDLE SharedHandle = nullptr;
    TThreadmanager<TForm> Manager;
};

using Forms = testing::Types<TPlainThreadForm, TThreadObjectForm>;
TYPED_TEST_SUITE(ThreadManagerTest, Forms);

TYPED_TEST(ThreadManagerTest, ComposesEveryOutputIntoItsRegionAndReleasesEverything) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs()));
    ASSERT_EQ(this->Start(3), OUTCOME_SUCCESS);
    EXPECT_EQ(this->Manager.GetThreadCount(), 3u);
    this->Desktop->Paint(1, RECT{5, 5, 200, 100}, 7);
    this->Desktop->Paint(2, RECT{10, 20, 110, 200}, 8);
    EXPECT_TRUE(this->SurfaceShowsDesktop());

    // The pointer record takes the position from the output showing it.
    this->Desktop->SetPointerShape(OpaqueColorPointer(8, 8, 5));
    this->Desktop->MovePointer(POINT{-200, -50});
    this->Desktop->ShowPointer(true);
    const TPOINTER_INFO& Pointer = this->Manager.GetPointerInfo();
    EXPECT_TRUE(Eventually([&] {
        if (this->TakeKey1() != S_OK) return false;
        const bool Reported = Pointer.Visible && Pointer.OwnerOutput == 1 && Pointer.Position.x == 56 &&
                              Pointer.Position.y == 14 && Pointer.ShapeBuffer != nullptr;
        this->KeyedMutex->ReleaseSync(0);
        return Reported;
    }));

    this->Stop();
    EXPECT_FALSE(IsSignalled(this->ExpectedErrorEvent));
    EXPECT_FALSE(IsSignalled(this->UnexpectedErrorEvent));
    this->Manager.ReleaseThreads();
    EXPECT_EQ(this->PausesOfThisThread(), (std::vector<uint32_t>{100, 100, 100}));
    EXPECT_EQ(this->Manager.GetThreadCount(), 0u);
    EXPECT_EQ(Pointer.ShapeBuffer, nullptr);
    EXPECT_EQ(Pointer.ShapeBufferSize, 0u);
    EXPECT_FALSE(Pointer.Visible);
    EXPECT_EQ(Pointer.OwnerOutput, 0u);
    EXPECT_EQ(this->Desktop->OpenDuplicationCount(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 1u) << "only the test's own device is left";
    EXPECT_TRUE(this->BoxTexts().empty());
}

TYPED_TEST(ThreadManagerTest, OneThreadForTheSingleOutput) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs(), 2));
    ASSERT_EQ(this->Start(1), OUTCOME_SUCCESS);
    EXPECT_EQ(this->Manager.GetThreadCount(), 1u);
    this->Desktop->Paint(2, RECT{10, 20, 110, 200}, 9);
    EXPECT_TRUE(this->SurfaceShowsDesktop());
}

TYPED_TEST(ThreadManagerTest, NoOutputsStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs()));
    EXPECT_EQ(this->Start(0), OUTCOME_SUCCESS);
    EXPECT_EQ(this->Manager.GetThreadCount(), 0u);
    this->Manager.WaitForThreadTermination();
    this->Manager.ReleaseThreads();
    EXPECT_TRUE(this->PausesOfThisThread().empty());
    EXPECT_EQ(this->Host->Faults().CallCount("CreateThread"), 0u);
}

TYPED_TEST(ThreadManagerTest, ExpectedFailureOfTheSecondDeviceKeepsTheFirstThread) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs()));
    this->Host->Faults().FailCall("ID3D11Device::CreateVertexShader", 2, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(this->Start(3), OUTCOME_EXPECTED_ERROR);
    EXPECT_EQ(this->Manager.GetThreadCount(), 1u);
    this->Stop();
    this->Manager.ReleaseThreads();
    EXPECT_EQ(this->PausesOfThisThread(), std::vector<uint32_t>{100});
    EXPECT_EQ(LiveDeviceCount(), 1u);
    EXPECT_TRUE(this->BoxTexts().empty());
}

TYPED_TEST(ThreadManagerTest, FallsBackToWarpSilently) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs(), 0));
    platform::FaultPlan& Faults = this->Host->Faults();
    const uint32_t DevicesAsked = Faults.CallCount("D3D11CreateDevice");
    Faults.FailCall("D3D11CreateDevice", 1, DXGI_ERROR_UNSUPPORTED);
    ASSERT_EQ(this->Start(1), OUTCOME_SUCCESS);
    EXPECT_EQ(Faults.CallCount("D3D11CreateDevice") - DevicesAsked, 2u) << "hardware, then WARP";
    EXPECT_TRUE(this->SurfaceShowsDesktop());
    EXPECT_TRUE(this->BoxTexts().empty());
}

TYPED_TEST(ThreadManagerTest, ThreadThatCannotBeMadeIsAnUnexpectedError) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs()));
    this->Host->Faults().FailCall("CreateThread", 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(this->Start(3), OUTCOME_UNEXPECTED_ERROR);
    EXPECT_EQ(this->Manager.GetThreadCount(), 0u);
    EXPECT_EQ(LiveDeviceCount(), 1u) << "the device made for the thread is released";
    EXPECT_EQ(this->BoxTexts(), std::vector<std::wstring>{L"Failed to create capture thread in StartThreads"});
}

TYPED_TEST(ThreadManagerTest, TerminateAlreadySetEndsWithoutAFrameOrEvent) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs()));
    SetEvent(this->TerminateThreadsEvent.Get());
    ASSERT_EQ(this->Start(3), OUTCOME_SUCCESS);
    this->Manager.WaitForThreadTermination();
    EXPECT_EQ(this->Host->Faults().CallCount("IDXGIOutputDuplication::AcquireNextFrame"), 0u);
    EXPECT_FALSE(IsSignalled(this->ExpectedErrorEvent));
    EXPECT_FALSE(IsSignalled(this->UnexpectedErrorEvent));
    EXPECT_EQ(this->Desktop->OpenDuplicationCount(), 0u);
}

// Standing for a presentation side that keeps the mutex for two seconds:
// the capture thread's first two waits for key 0 time out.
TYPED_TEST(ThreadManagerTest, HeldFrameIsComposedOnceTheMutexComesBack) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs(), 0));
    this->Host->Faults().FailCall("IDXGIKeyedMutex::AcquireSync", 1, KEY_TIMEOUT, 2);
    ASSERT_EQ(this->Start(1), OUTCOME_SUCCESS);
    // The third wait is the first that can succeed; only then may the test
    // take its own turns without using up a planned time-out.
    ASSERT_TRUE(Eventually([&] { return this->Host->Faults().CallCount("IDXGIKeyedMutex::AcquireSync") >= 3; }));
    // Only the first frame carries the output's picture: had it been dropped
    // during the time-outs, or had a second frame been acquired while it was
    // held, the surface would never show the desktop.
    EXPECT_TRUE(this->SurfaceShowsDesktop());
    EXPECT_FALSE(IsSignalled(this->UnexpectedErrorEvent));
    EXPECT_FALSE(IsSignalled(this->ExpectedErrorEvent));
    EXPECT_TRUE(this->BoxTexts().empty());
}

TYPED_TEST(ThreadManagerTest, FailedCompositionHandsTheMutexBack) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare(ThreeOutputs(), 0));
    this->Host->Faults().FailCall("ID3D11Device::CreateRenderTargetView", 1, DXGI_ERROR_DEVICE_REMOVED);
    ASSERT_EQ(this->Start(1), OUTCOME_SUCCESS);
    ASSERT_TRUE(Eventually([&] { return IsSignalled(this->ExpectedErrorEvent); }));
    this->Manager.WaitForThreadTermination();
    // Handed over with key 1, not abandoned by a thread that went away holding it.
    EXPECT_EQ(this->TakeKey1(), S_OK);
    this->KeyedMutex->ReleaseSync(0);
    EXPECT_FALSE(IsSignalled(this->UnexpectedErrorEvent));
    EXPECT_TRUE(this->BoxTexts().empty());
}

TYPED_TEST(ThreadManagerTest, ExceptionInCompositionIsAnUnexpectedErrorAndHandsTheMutexBack) {
    ASSERT_NO_FATAL_FAILURE(this->Prepare({MakeOutput(L"\\\\.\\DISPLAY1", {0, 0, 160, 100},
                                                      static_cast<DXGI_MODE_ROTATION>(5))}));
    ASSERT_EQ(this->Start(1), OUTCOME_SUCCESS);
    this->Manager.WaitForThreadTermination();
    EXPECT_TRUE(IsSignalled(this->UnexpectedErrorEvent));
    EXPECT_FALSE(IsSignalled(this->ExpectedErrorEvent));
    EXPECT_EQ(this->BoxTexts(), std::vector<std::wstring>{L"Assertion failure (Common\\Displaymanager, line 342)"});
    EXPECT_EQ(this->TakeKey1(), S_OK);
    this->KeyedMutex->ReleaseSync(0);
    EXPECT_EQ(this->Desktop->OpenDuplicationCount(), 0u);
}

// A capture thread's failures, one row each: which event they set, which box
// they show, that the held frame goes back to DXGI, and whose turn the
// shared surface is once the threads are released (key 0: never taken;
// key 1: handed to the presentation side, or abandoned by a device that went
// away holding it), so that no side is left waiting.
struct CaptureFailure {
    const char* Name;
    const char* Call;  // the planned failure
    HRESULT Code;
    bool Expected;             // else unexpected
    const wchar_t* Box;        // nullptr: none
    uint32_t FramesReleased;   // ReleaseFrame calls
    UINT64 TurnAfter;          // the key that can take the surface afterwards
    HRESULT Taken = S_OK;      // what taking it answers
};

void PrintTo(const CaptureFailure& Failure, std::ostream* Stream) { *Stream << Failure.Name; }

class CaptureFailureTest : public ThreadManagerTest<TPlainThreadForm>,
                           public testing::WithParamInterface<CaptureFailure> {};

TEST_P(CaptureFailureTest, SetsItsEventReleasesTheFrameAndLeavesTheSurfaceFree) {
    const CaptureFailure& Failure = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(ThreeOutputs(), 0));
    Host->Faults().FailCall(Failure.Call, 1, Failure.Code);
    ASSERT_EQ(Start(1), OUTCOME_SUCCESS);
    Manager.WaitForThreadTermination();
    EXPECT_EQ(IsSignalled(ExpectedErrorEvent), Failure.Expected);
    EXPECT_EQ(IsSignalled(UnexpectedErrorEvent), !Failure.Expected);
    EXPECT_EQ(BoxTexts(), Failure.Box ? std::vector<std::wstring>{Failure.Box} : std::vector<std::wstring>{});
    EXPECT_EQ(Host->Faults().CallCount("IDXGIOutputDuplication::ReleaseFrame"), Failure.FramesReleased);
    EXPECT_EQ(Desktop->OpenDuplicationCount(), 0u);
    Manager.ReleaseThreads();
    EXPECT_EQ(KeyedMutex->AcquireSync(Failure.TurnAfter, 10), Failure.Taken);
    KeyedMutex->ReleaseSync(0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CaptureFailureTest,
    testing::Values(
        CaptureFailure{"SharedTextureLost", "ID3D11Device::OpenSharedResource", DXGI_ERROR_ACCESS_LOST, true,
                       nullptr, 0, 0},
        CaptureFailure{"SharedTextureRefused", "ID3D11Device::OpenSharedResource", E_INVALIDARG, false,
                       L"Opening shared texture failed with 80070057", 0, 0},
        CaptureFailure{"DesktopNotAttached", "SetThreadDesktop", ERROR_ACCESS_DENIED, true, nullptr, 0, 0},
        CaptureFailure{"AcquireLost", "IDXGIKeyedMutex::AcquireSync", DXGI_ERROR_ACCESS_LOST, true, nullptr, 1, 0},
        CaptureFailure{"AcquireFails", "IDXGIKeyedMutex::AcquireSync", E_FAIL, false,
                       L"Unexpected error acquiring KeyMutex with 80004005", 1, 0},
        CaptureFailure{"ReleaseLost", "IDXGIKeyedMutex::ReleaseSync", DXGI_ERROR_ACCESS_LOST, true, nullptr, 1, 1,
                       static_cast<HRESULT>(WAIT_ABANDONED)},
        CaptureFailure{"ReleaseFails", "IDXGIKeyedMutex::ReleaseSync", E_FAIL, false,
                       L"Unexpected error releasing the keyed mutex with 80004005", 1, 1,
                       static_cast<HRESULT>(WAIT_ABANDONED)},
        CaptureFailure{"FrameReleaseLost", "IDXGIOutputDuplication::ReleaseFrame", DXGI_ERROR_ACCESS_LOST, true,
                       nullptr, 1, 1},
        CaptureFailure{"FrameReleaseFails", "IDXGIOutputDuplication::ReleaseFrame", E_FAIL, false,
                       L"Failed to release frame in DUPLICATIONMANAGER with 80004005", 1, 1}),
    [](const testing::TestParamInfo<CaptureFailure>& Info) { return Info.param.Name; });

class ThreadObjectReportTest : public ThreadManagerTest<TThreadObjectForm> {};

TEST_F(ThreadObjectReportTest, EveryWaitIsReportedBeforeAndAfter) {
    ASSERT_NO_FATAL_FAILURE(Prepare(ThreeOutputs()));
    std::vector<std::pair<void*, std::wstring>> Lines;
    Manager.OnReport = [&](void* Sender, const std::wstring& Msg) { Lines.emplace_back(Sender, Msg); };
    ASSERT_EQ(Start(2), OUTCOME_SUCCESS);
    Stop();
    const std::vector<std::pair<void*, std::wstring>> Expected{{&Manager, L"WaitForThreadTermination-Start"},
                                                               {&Manager, L"WaitForThreadTermination-End"}};
    EXPECT_EQ(Lines, Expected);
    Manager.ReleaseThreads();
    Manager.WaitForThreadTermination();
    EXPECT_EQ(Lines.size(), 2u) << "nothing to wait for is not reported";
}

}  // namespace
}  // namespace system_test
