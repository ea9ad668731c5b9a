// The public way to a factory, as D3D11CreateDevice takes it for its default
// adapter.
#include <dxgi.h>

#include "Factory.h"
#include "com/HresultGuard.h"

extern "C" HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** ppFactory) {
    return platform::com::GuardHr([&]() -> HRESULT {
        if (ppFactory == nullptr) return E_INVALIDARG;
        *ppFactory = nullptr;
        // Not an application's QueryInterface: no planned fault applies.
        return platform::dxgi::Factory::Create()->InternalQueryInterface(riid, ppFactory);
    });
}
