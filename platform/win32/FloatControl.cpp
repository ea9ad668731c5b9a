// _controlfp: the floating-point exception masks of the calling thread, in
// both the SSE control register (MXCSR) and the x87 control word. A set bit
// masks the exception; new threads inherit both registers.
#include <float.h>

#include <cstdint>

namespace {

struct MaskBit {
    unsigned int control;  // _EM_* bit
    uint32_t hardware;     // the same exception's bit in the x87 word; MXCSR has it 7 higher
};

constexpr MaskBit kMaskBits[] = {
    {_EM_INVALID, 1u << 0}, {_EM_DENORMAL, 1u << 1}, {_EM_ZERODIVIDE, 1u << 2},
    {_EM_OVERFLOW, 1u << 3}, {_EM_UNDERFLOW, 1u << 4}, {_EM_INEXACT, 1u << 5},
};
constexpr uint32_t kMxcsrMaskShift = 7;
constexpr uint32_t kHardwareMasks = 0x3F;

#if defined(__x86_64__) || defined(__i386__)
uint32_t ReadMxcsr() {
    uint32_t value;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}
void WriteMxcsr(uint32_t value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }
uint16_t ReadX87() {
    uint16_t value;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}
void WriteX87(uint16_t value) {
    // Pending exception flags would fire as soon as their mask is lifted.
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(value));
}
#else
#error "_controlfp needs the x86 floating-point control registers"
#endif

}  // namespace

extern "C" unsigned int _controlfp(unsigned int newValue, unsigned int mask) {
    const uint32_t mxcsr = ReadMxcsr();
    unsigned int current = 0;
    for (const MaskBit& bit : kMaskBits) {
        if (mxcsr & bit.hardware << kMxcsrMaskShift) current |= bit.control;
    }
    const unsigned int wanted = (current & ~mask) | (newValue & mask & _MCW_EM);
    if (wanted == current) return current;

    uint32_t hardware = 0;
    for (const MaskBit& bit : kMaskBits) {
        if (wanted & bit.control) hardware |= bit.hardware;
    }
    WriteMxcsr((mxcsr & ~(kHardwareMasks << kMxcsrMaskShift)) | hardware << kMxcsrMaskShift);
    WriteX87(uint16_t((ReadX87() & ~kHardwareMasks) | hardware));
    return wanted;
}
