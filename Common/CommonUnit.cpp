#include "CommonUnit.h"

#include <new>
#include <string>

const HRESULT SYSTEM_TRANSITION_ERRORS[] = {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_ACCESS_LOST,
                                            static_cast<HRESULT>(WAIT_ABANDONED), 0};
const HRESULT CREATE_DUPLICATION_ERRORS[] = {DXGI_ERROR_DEVICE_REMOVED, E_ACCESSDENIED, DXGI_ERROR_UNSUPPORTED,
                                             DXGI_ERROR_SESSION_DISCONNECTED, 0};
const HRESULT FRAME_INFO_ERRORS[] = {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_ACCESS_LOST, 0};
const HRESULT ENUM_OUTPUTS_ERRORS[] = {DXGI_ERROR_NOT_FOUND, 0};

OSVERSIONINFOEXW OSVersionInfo;

void ReadOSVersionInfo() {
    OSVersionInfo = OSVERSIONINFOEXW{};
    OSVersionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    // On failure the record simply stays zero.
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&OSVersionInfo));
}

namespace {

// Reads the version before any window or form exists.
struct TOSVersionReader {
    TOSVersionReader() { ReadOSVersionInfo(); }
} const OSVersionReader;

// A removed or reset device makes any failure a removal; reasons past
// E_OUTOFMEMORY (hung, driver error, invalid call, ...) count as removal too.
HRESULT TranslateForDevice(ID3D11Device* Device, HRESULT hr) {
    if (!Device) return hr;
    const HRESULT Reason = Device->GetDeviceRemovedReason();
    if (Reason == S_OK) return hr;
    if (Reason == DXGI_ERROR_DEVICE_REMOVED || Reason == DXGI_ERROR_DEVICE_RESET) return DXGI_ERROR_DEVICE_REMOVED;
    return Reason <= E_OUTOFMEMORY ? Reason : DXGI_ERROR_DEVICE_REMOVED;
}

bool IsListed(const HRESULT* ExpectedErrors, HRESULT hr) {
    if (!ExpectedErrors) return false;
    for (const HRESULT* Entry = ExpectedErrors; *Entry != 0; ++Entry) {
        if (*Entry == hr) return true;
    }
    return false;
}

void AppendUpperHex(std::wstring& Text, uint32_t Value) {
    wchar_t Digits[8];
    int Count = 0;
    do {
        Digits[Count++] = L"0123456789ABCDEF"[Value & 0xF];
        Value >>= 4;
    } while (Value != 0);
    while (Count > 0) Text += Digits[--Count];
}

}  // namespace

TOUTCOME ClassifyFailure(ID3D11Device* Device, LPCWSTR Msg, LPCWSTR Title, HRESULT hr,
                         const HRESULT* ExpectedErrors) {
    const HRESULT TranslatedHr = TranslateForDevice(Device, hr);
    if (IsListed(ExpectedErrors, TranslatedHr)) return OUTCOME_EXPECTED_ERROR;
    ShowErrorMessage(Msg, Title, TranslatedHr);
    return OUTCOME_UNEXPECTED_ERROR;
}

void ShowErrorMessage(LPCWSTR Msg, LPCWSTR Title, int32_t Code) {
    const LPCWSTR Text = Msg ? Msg : L"";
    if (Code >= 0) {
        MessageBoxW(nullptr, Text, Title, MB_OK);
        return;
    }
    try {
        std::wstring Formatted(Text);
        Formatted += L" with ";
        AppendUpperHex(Formatted, static_cast<uint32_t>(Code));
        MessageBoxW(nullptr, Formatted.c_str(), Title, MB_OK);
    } catch (const std::bad_alloc&) {
        // Out of memory while reporting: the message alone still tells the user.
        MessageBoxW(nullptr, Text, Title, MB_OK);
    }
}

TDYNAMIC_WAIT::TDYNAMIC_WAIT()
    : Bands{{250, 20}, {2000, 60}, {5000, 0}},
      SequenceSeconds(2),
      CounterFrequency(0),
      CounterValid(false),
      LastWake(0),
      BandIndex(0),
      WaitsInBand(0) {
    LARGE_INTEGER Frequency{};
    CounterValid = QueryPerformanceFrequency(&Frequency) != FALSE;
    CounterFrequency = CounterValid ? Frequency.QuadPart : 0;
}

void TDYNAMIC_WAIT::Wait() {
    LARGE_INTEGER Now{};
    if (!QueryPerformanceCounter(&Now)) Now.QuadPart = 0;

    if (CounterValid && Now.QuadPart <= LastWake + CounterFrequency * static_cast<LONGLONG>(SequenceSeconds)) {
        // Repeats 0 marks the last band, which is never left.
        if (Bands[BandIndex].Repeats != 0 && WaitsInBand > Bands[BandIndex].Repeats) {
            ++BandIndex;
            WaitsInBand = 0;
        }
    } else {
        BandIndex = 0;
        WaitsInBand = 0;
    }

    Sleep(Bands[BandIndex].SleepMs);

    LARGE_INTEGER Wake{};
    LastWake = QueryPerformanceCounter(&Wake) ? Wake.QuadPart : 0;
    ++WaitsInBand;
}
