#pragma once
// The floating-point setting that the DLLs are called with: every exception masked (invalid,
// denormal, divide by zero, overflow, underflow, inexact) in the x87 control word and in MXCSR, and
// the x87 precision at 64 bits. Rounding and the rest stay as they are; nothing is restored after.

#include <cstdint>

namespace tarvelo::dllhost {

struct FloatControl {
  std::uint16_t x87 = 0;
  std::uint32_t mxcsr = 0;
};

FloatControl read_float_control();
void write_float_control(const FloatControl& control);
void set_dll_float_control();
// After a fault: the x87 unit cleared (its pending exception and register stack that the DLL left,
// which would fault again at the host's next x87 instruction) and MXCSR's flags, then `control`.
void reset_float_control(const FloatControl& control);

}  // namespace tarvelo::dllhost
