// Failure classification, error message boxes, the OS version read at start-up
// and the adaptive back-off wait.
#pragma once

#include "commonTypes.h"

// Expected-error lists, each ended by a 0 entry.
extern const HRESULT SYSTEM_TRANSITION_ERRORS[];
extern const HRESULT CREATE_DUPLICATION_ERRORS[];
extern const HRESULT FRAME_INFO_ERRORS[];
extern const HRESULT ENUM_OUTPUTS_ERRORS[];

// Filled once when the engine is loaded; only the major and minor numbers are read.
extern OSVERSIONINFOEXW OSVersionInfo;
// The start-up read of OSVersionInfo (also callable again, for tests).
void ReadOSVersionInfo();

// OUTCOME_EXPECTED_ERROR when the (device-adjusted) code is in ExpectedErrors,
// else shows a message box and returns OUTCOME_UNEXPECTED_ERROR.
TOUTCOME ClassifyFailure(ID3D11Device* Device, LPCWSTR Msg, LPCWSTR Title, HRESULT hr,
                         const HRESULT* ExpectedErrors);

// A negative code is appended as " with %X"; a non-negative one is not shown.
void ShowErrorMessage(LPCWSTR Msg, LPCWSTR Title, int32_t Code);

// Back-off between re-initialisations: 21 waits of 250 ms, 61 of 2000 ms,
// then 5000 ms; a pause of more than two seconds starts again.
class TDYNAMIC_WAIT {
public:
    TDYNAMIC_WAIT();
    void Wait();

private:
    struct TBAND {
        UINT SleepMs;
        UINT Repeats;
    };
    static constexpr UINT BandCount = 3;
    TBAND Bands[BandCount];
    UINT SequenceSeconds;
    LONGLONG CounterFrequency;
    bool CounterValid;
    LONGLONG LastWake;
    UINT BandIndex;
    UINT WaitsInBand;
};
