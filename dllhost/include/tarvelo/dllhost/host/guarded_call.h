#pragma once
// No DLL entry point is called directly: every call runs under a guard that catches whatever the
// call raises, keeps where it happened in the thread's fault record and returns an exception code
// instead of letting the host go down. Under Wine the guard is an exception frame on the thread's
// frame chain: the DLL's own handlers, nearer on the chain, see an exception first, and whatever
// they leave comes to the guard with the code and the parameters of its exception record. In the
// plain Linux build the guard is a handler of the fault signals on an
// alternate stack that jumps back into the guard (sigsetjmp), with these codes:
//
//   SIGSEGV  0xC0000005 access violation (read, write or execute from the page-fault error bits,
//            the address from si_addr), or 0xC00000FD when it hit the stack near the stack pointer
//   SIGBUS   0xC0000006 in-page error
//   SIGFPE   0xC0000094 integer division by zero, 0xC0000095 integer overflow, 0xC000008E float
//            division by zero, 0xC0000091 overflow, 0xC0000093 underflow, 0xC000008F inexact
//            result, 0xC000008C subscript out of range, 0xC0000090 invalid operation (and any other)
//   SIGILL   0xC000001D illegal instruction, 0xC0000096 privileged instruction
//   SIGTRAP  0x80000003 breakpoint, 0x80000004 single step
//   SIGABRT  0x40000015 fatal application exit (abort)
//   a C++ exception that leaves the call: 0xE06D7363
//
// A fault outside every guarded call is the host's own and ends it as it would without the guard.

#include <cstdint>
#include <string>

#include "tarvelo/dllhost/host/dll_record.h"

namespace tarvelo::dllhost {

namespace exception_code {
inline constexpr std::uint32_t access_violation = 0xC0000005;
inline constexpr std::uint32_t in_page_error = 0xC0000006;
inline constexpr std::uint32_t illegal_instruction = 0xC000001D;
inline constexpr std::uint32_t array_bounds_exceeded = 0xC000008C;
inline constexpr std::uint32_t float_divide_by_zero = 0xC000008E;
inline constexpr std::uint32_t float_inexact_result = 0xC000008F;
inline constexpr std::uint32_t float_invalid_operation = 0xC0000090;
inline constexpr std::uint32_t float_overflow = 0xC0000091;
inline constexpr std::uint32_t float_underflow = 0xC0000093;
inline constexpr std::uint32_t integer_divide_by_zero = 0xC0000094;
inline constexpr std::uint32_t integer_overflow = 0xC0000095;
inline constexpr std::uint32_t privileged_instruction = 0xC0000096;
inline constexpr std::uint32_t stack_overflow = 0xC00000FD;
inline constexpr std::uint32_t breakpoint = 0x80000003;
inline constexpr std::uint32_t single_step = 0x80000004;
inline constexpr std::uint32_t fatal_app_exit = 0x40000015;
inline constexpr std::uint32_t cpp_exception = 0xE06D7363;
}  // namespace exception_code

// Access kinds of an access violation.
inline constexpr std::uint32_t ACCESS_READ = 0;
inline constexpr std::uint32_t ACCESS_WRITE = 1;
inline constexpr std::uint32_t ACCESS_EXECUTE = 8;

struct FaultRecord {
  std::uintptr_t code_address = 0;  // the faulting instruction
  std::uint32_t access_kind = 0;
  std::uint32_t data_address = 0;     // the address that could not be accessed
  std::uint32_t parameter_count = 0;  // 2 for an access violation, else 0
};

// The calling thread's record of its last fault; overwritten by every fault.
const FaultRecord& fault_record();

// Runs body(context) under the guard: 0 when it returned, else the exception code. After a fault
// the floating-point setting from before the call is set again.
std::uint32_t run_guarded(void (*body)(void*), void* context);
// The guard itself, one per build; it fills the fault record through set_fault_record.
std::uint32_t run_guarded_frame(void (*body)(void*), void* context);
void set_fault_record(const FaultRecord& fault);

// The call shapes. Each result is stored only when the call returned normally, so a preset value
// stands after a fault. A bool result is the low byte of what the entry point returned.
struct DllVersionCall {
  DllVersionFn entry;
  std::uint32_t slot;
  std::uint32_t* result;
};
struct InitRtsLibraryCall {
  InitRtsLibraryFn entry;
  void* module;
  void* record;
  bool* result;
};
struct InitCall {
  InitFn entry;
  void* object;  // ENGINE for a main DLL, AUXLIB for an aux library
  void* loco;
  std::uint32_t state;
  float world;
  bool* result;
};
struct RunCall {
  RunFn entry;
  void* object;
  void* loco;
  std::uint32_t flags;
  float step;
  float world;
};
// _ChangeLoco and _LostMaster, main and aux alike.
struct ChangeLocoCall {
  ChangeLocoFn entry;
  void* object;
  void* master;
  std::uint32_t flags;
};
struct CanWorkWithCall {
  CanWorkWithFn entry;
  void* loco;
  const char16_t* series;
  bool* result;
};
struct CanSwitchCall {
  CanSwitchFn entry;
  void* loco;
  void* object;
  std::uint32_t control;
  std::uint32_t position;
  bool* result;
};
struct SwitchedCall {
  SwitchedFn entry;
  void* loco;
  void* object;
  std::uint32_t control;
  std::uint32_t previous;
};
struct SpeedLimitCall {
  SpeedLimitFn entry;
  void* loco;
  SpeedLimitValue values[3];
};
struct AlsnCall {
  AlsnFn entry;
  void* object;  // LOCO for a main DLL, AUXLIB for an aux library
  const void* lists[3];
  std::uint32_t counts[3];
  float least_limit;
  float next_limit;
  float next_distance;
  std::uint32_t direction;
};
// A UTF-16 text that a DLL left in one of its objects: up to its 0 unit, at most 1024 units.
struct TextReadCall {
  const char16_t* text;
  std::u16string* result;
};

std::uint32_t guarded_dll_call(const DllVersionCall& call);
std::uint32_t guarded_dll_call(const InitRtsLibraryCall& call);
std::uint32_t guarded_dll_call(const InitCall& call);
std::uint32_t guarded_dll_call(const RunCall& call);
std::uint32_t guarded_dll_call(const ChangeLocoCall& call);
std::uint32_t guarded_dll_call(const CanWorkWithCall& call);
std::uint32_t guarded_dll_call(const CanSwitchCall& call);
std::uint32_t guarded_dll_call(const SwitchedCall& call);
std::uint32_t guarded_dll_call(const SpeedLimitCall& call);
std::uint32_t guarded_dll_call(const AlsnCall& call);
std::uint32_t guarded_dll_call(const TextReadCall& call);

}  // namespace tarvelo::dllhost
