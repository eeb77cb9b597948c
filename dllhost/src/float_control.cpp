/*
 * Reads and writes the x87 control word and the SSE control register. Before DLL code runs,
 * set_dll_float_control masks the floating-point exceptions and selects full x87 precision,
 * changing only those bits, so the rounding mode stays as it was.
 */
#include "tarvelo/dllhost/host/float_control.h"

namespace tarvelo::dllhost {

namespace {

constexpr std::uint16_t X87_EXCEPTION_MASKS = 0x003F;
constexpr std::uint16_t X87_PRECISION = 0x0300;  // 11: 64-bit mantissa
constexpr std::uint32_t SSE_EXCEPTION_MASKS = 0x1F80;

}  // namespace

FloatControl read_float_control() {
  FloatControl c;
  __asm__ volatile("fnstcw %0" : "=m"(c.x87));
  __asm__ volatile("stmxcsr %0" : "=m"(c.mxcsr));
  return c;
}

void write_float_control(const FloatControl& c) {
  __asm__ volatile("fldcw %0" : : "m"(c.x87));
  __asm__ volatile("ldmxcsr %0" : : "m"(c.mxcsr));
}

void reset_float_control(const FloatControl& control) {
  // fninit waits for nothing: a pending unmasked exception does not fault here.
  __asm__ volatile("fninit");
  constexpr std::uint32_t SSE_FLAGS = 0x003F;
  FloatControl c = control;
  // The low six bits are sticky exception flags, not settings; clearing them keeps old exceptions
  // from being carried over.
  c.mxcsr &= ~SSE_FLAGS;
  write_float_control(c);
}

void set_dll_float_control() {
  FloatControl c = read_float_control();
  c.x87 = static_cast<std::uint16_t>(c.x87 | X87_EXCEPTION_MASKS | X87_PRECISION);
  c.mxcsr |= SSE_EXCEPTION_MASKS;
  write_float_control(c);
}

}  // namespace tarvelo::dllhost
