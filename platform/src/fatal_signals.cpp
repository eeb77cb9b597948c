#include "tarvelo/platform/fatal_signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "tarvelo/platform/crash_tools.h"

namespace tarvelo::platform {
namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

std::atomic<FatalSignalHandler> installed{nullptr};
// The thread writing the report; 0 while none is.
std::atomic<long> reporter{0};

// Static, so an overflowed stack still leaves room for the report.
alignas(16) char alternate_stack[256 * 1024];

void die_of(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  // Blocked while the handler runs, so it is delivered, with the default action, as it returns.
  raise(signal_number);
}

void fill_registers(FaultContext& context, void* ucontext) {
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
  context.instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
  context.stack_pointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  context.frame_pointer = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
  // Bit 1 of the page-fault error code: the access was a write.
  context.write_access = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
  const auto* uc = static_cast<const ucontext_t*>(ucontext);
  context.instruction = uc->uc_mcontext.pc;
  context.stack_pointer = uc->uc_mcontext.sp;
  context.frame_pointer = uc->uc_mcontext.regs[29];
#else
  (void)context;
  (void)ucontext;
#endif
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* ucontext) {
  const long self = syscall(SYS_gettid);
  long expected = 0;
  if (!reporter.compare_exchange_strong(expected, self)) {
    if (expected != self) {
      // Another thread is writing the report and will end the process; give it time.
      const timespec step{0, 50 * 1000 * 1000};
      for (int i = 0; i < 200; ++i) nanosleep(&step, nullptr);
    }
    die_of(signal_number);
    return;
  }
  // A report that hangs (a lock held by a thread that died) still ends the process.
  alarm(20);
  FaultContext context;
  context.signal = signal_number;
  context.code = info ? info->si_code : 0;
  context.from_kernel = info && info->si_code > 0;
  context.fault_address = info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
  fill_registers(context, ucontext);
  if (FatalSignalHandler handler = installed.load()) handler(context);
  die_of(signal_number);
}

}  // namespace

bool install_fatal_signal_handler(FatalSignalHandler handler) {
  prime_stack_capture();
  AddressInfo ignored;
  describe_address(reinterpret_cast<std::uintptr_t>(&install_fatal_signal_handler), ignored);
  installed.store(handler);

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  bool ok = sigaltstack(&stack, nullptr) == 0;

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : fatal_signals) sigaddset(&action.sa_mask, s);
  for (int s : fatal_signals) ok = sigaction(s, &action, nullptr) == 0 && ok;
  return ok;
}

}  // namespace tarvelo::platform
