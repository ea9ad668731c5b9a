#include <array>
#include <string_view>

#include "QueryInterface.h"
#include "seam/Host.h"
#include "seam/Trace.h"

namespace platform::com {

namespace {

struct NamedInterface {
    GUID iid;
    std::string_view faultName;
};

// The interfaces whose QueryInterface tests make fail by name.
constexpr std::array kFaultableInterfaces{
    NamedInterface{__uuidof(IDXGIKeyedMutex), "QueryInterface(IDXGIKeyedMutex)"},
    NamedInterface{__uuidof(IDXGIResource), "QueryInterface(IDXGIResource)"},
    NamedInterface{__uuidof(IDXGISurface), "QueryInterface(IDXGISurface)"},
    NamedInterface{__uuidof(IDXGIDevice), "QueryInterface(IDXGIDevice)"},
    NamedInterface{__uuidof(IDXGIOutput1), "QueryInterface(IDXGIOutput1)"},
    NamedInterface{__uuidof(ID3D11Texture2D), "QueryInterface(ID3D11Texture2D)"},
};

}  // namespace

bool QueryInterfaceFaultPlanned(REFIID riid, HRESULT& code) {
    for (const NamedInterface& entry : kFaultableInterfaces) {
        if (entry.iid == riid) return CurrentHost().Faults().ShouldFail(entry.faultName, code);
    }
    return false;
}

void TraceUnknownInterface(REFIID riid, bool deviceObject) {
    const TraceArea area = deviceObject ? TraceArea::D3D11 : TraceArea::Dxgi;
    if (!Tracing(area)) return;
    TraceLine(area, "QueryInterface for an unknown interface {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
              static_cast<unsigned>(riid.Data1), riid.Data2, riid.Data3, riid.Data4[0], riid.Data4[1], riid.Data4[2],
              riid.Data4[3], riid.Data4[4], riid.Data4[5], riid.Data4[6], riid.Data4[7]);
}

}  // namespace platform::com
