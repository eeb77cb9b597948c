// The guard of the Linux build: the fault signals on an alternate stack, and a jump back into the
// guard's frame.
#ifndef TARVELO_DLLHOST_WINE

#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdlib>
#include <mutex>

#include "tarvelo/dllhost/host/guarded_call.h"

namespace tarvelo::dllhost {

namespace {

struct GuardFrame {
  sigjmp_buf env;
  GuardFrame* previous = nullptr;
  volatile std::uint32_t code = 0;
};

thread_local GuardFrame* active_frame = nullptr;
thread_local bool alternate_stack_ready = false;

constexpr int GUARDED_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// A DLL that overflows the stack faults on it; its handler needs a stack of its own.
constexpr std::size_t ALTERNATE_STACK_SIZE = 64 * 1024;
// A fault this close to the stack pointer is taken for the end of the stack.
constexpr std::uintptr_t STACK_NEAR = 64 * 1024;
constexpr int PAGE_FAULT_TRAP = 14;
constexpr long PAGE_FAULT_WRITE = 0x2;
constexpr long PAGE_FAULT_FETCH = 0x10;

#if defined(__i386__)
constexpr int REGISTER_IP = REG_EIP;
constexpr int REGISTER_SP = REG_ESP;
#else
constexpr int REGISTER_IP = REG_RIP;
constexpr int REGISTER_SP = REG_RSP;
#endif

std::uint32_t float_code(int si_code) {
  switch (si_code) {
    case FPE_INTDIV:
      return exception_code::integer_divide_by_zero;
    case FPE_INTOVF:
      return exception_code::integer_overflow;
    case FPE_FLTDIV:
      return exception_code::float_divide_by_zero;
    case FPE_FLTOVF:
      return exception_code::float_overflow;
    case FPE_FLTUND:
      return exception_code::float_underflow;
    case FPE_FLTRES:
      return exception_code::float_inexact_result;
    case FPE_FLTSUB:
      return exception_code::array_bounds_exceeded;
    default:
      return exception_code::float_invalid_operation;
  }
}

// Fills the fault record and gives the exception code of a signal raised inside a guarded call.
std::uint32_t record_fault(int signal, const siginfo_t& info, const ucontext_t& context,
                           FaultRecord& last_fault) {
  const greg_t* regs = context.uc_mcontext.gregs;
  last_fault.code_address = static_cast<std::uintptr_t>(regs[REGISTER_IP]);
  switch (signal) {
    case SIGSEGV: {
      const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
      const auto sp = static_cast<std::uintptr_t>(regs[REGISTER_SP]);
      if (address + STACK_NEAR >= sp && address <= sp + STACK_NEAR) return exception_code::stack_overflow;
      last_fault.parameter_count = 2;
      last_fault.data_address = static_cast<std::uint32_t>(address);
      if (regs[REG_TRAPNO] == PAGE_FAULT_TRAP) {
        const long error = regs[REG_ERR];
        last_fault.access_kind = (error & PAGE_FAULT_FETCH)   ? ACCESS_EXECUTE
                                 : (error & PAGE_FAULT_WRITE) ? ACCESS_WRITE
                                                              : ACCESS_READ;
      }
      return exception_code::access_violation;
    }
    case SIGBUS:
      return exception_code::in_page_error;
    case SIGFPE:
      return float_code(info.si_code);
    case SIGILL:
      return info.si_code == ILL_PRVOPC ? exception_code::privileged_instruction
                                        : exception_code::illegal_instruction;
    case SIGTRAP:
      return info.si_code == TRAP_TRACE ? exception_code::single_step : exception_code::breakpoint;
    default:
      return exception_code::fatal_app_exit;
  }
}

void on_guarded_signal(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = active_frame;
  if (frame == nullptr) {
    // The host's own fault: let it end the process as it would have without the handler. A fault
    // comes again when the handler returns; a signal that was sent is sent again.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    if (info->si_code <= 0) ::raise(signal);
    return;
  }
  FaultRecord fault;
  frame->code = record_fault(signal, *info, *static_cast<const ucontext_t*>(context), fault);
  set_fault_record(fault);
  siglongjmp(frame->env, 1);
}

void install_handlers() {
  struct sigaction action {};
  action.sa_sigaction = on_guarded_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : GUARDED_SIGNALS) ::sigaction(s, &action, nullptr);
}

void prepare_thread() {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  if (alternate_stack_ready) return;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
    alternate_stack_ready = true;
    return;
  }
  // Kept for the life of the thread: the kernel may switch to it at any fault.
  stack_t stack{};
  stack.ss_sp = new char[ALTERNATE_STACK_SIZE];
  stack.ss_size = ALTERNATE_STACK_SIZE;
  alternate_stack_ready = ::sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

std::uint32_t run_guarded_frame(void (*body)(void*), void* context) {
  prepare_thread();
  GuardFrame frame;
  frame.previous = active_frame;
  if (sigsetjmp(frame.env, 1) != 0) {
    active_frame = frame.previous;
    return frame.code;
  }
  active_frame = &frame;
  try {
    body(context);
  } catch (...) {
    set_fault_record(FaultRecord{});
    frame.code = exception_code::cpp_exception;
  }
  active_frame = frame.previous;
  return frame.code;
}

}  // namespace tarvelo::dllhost

#endif
