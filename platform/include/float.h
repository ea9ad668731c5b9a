// Floating-point control word access of the platform subset (_controlfp),
// on top of the compiler's own <float.h>.
#pragma once

#include_next <float.h>

#define _EM_INEXACT 0x00000001
#define _EM_UNDERFLOW 0x00000002
#define _EM_OVERFLOW 0x00000004
#define _EM_ZERODIVIDE 0x00000008
#define _EM_INVALID 0x00000010
#define _EM_DENORMAL 0x00080000
#define _MCW_EM 0x0008001F

extern "C" unsigned int _controlfp(unsigned int newValue, unsigned int mask);
