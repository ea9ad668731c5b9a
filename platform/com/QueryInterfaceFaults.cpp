#include <array>
#include <string_view>

#include "QueryInterface.h"
#include "host/Host.h"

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

}  // namespace platform::com
