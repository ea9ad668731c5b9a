// How our Direct3D 11 layer recognises an adapter of our own DXGI layer: the
// adapter answers a query for this private interface, which no other
// implementation knows. The device layer then needs neither the adapter's
// class nor the DXGI layer's headers.
#pragma once

#include <unknwn.h>

struct IPlatformDxgiAdapter : public IUnknown {};
PLATFORM_DECLARE_IID(IPlatformDxgiAdapter, 0xd0e26349, 0xcfd5, 0x404d, 0xaf, 0x60, 0xa5, 0x78, 0x78, 0xbd, 0x2d, 0xbb);
