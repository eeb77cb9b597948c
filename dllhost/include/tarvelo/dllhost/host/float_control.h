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

}  // namespace tarvelo::dllhost
