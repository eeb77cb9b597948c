#pragma once
// The last word of a dying process: a handler for the signals that end it (faults, aborts),
// run on its own stack so a stack overflow is reported too, after which the process dies of the
// signal it got. Everything a handler may call is in crash_tools.h.

#include <cstdint>

namespace tarvelo::platform {

struct FaultContext {
  int signal = 0;
  int code = 0;                      // si_code
  bool from_kernel = false;          // raised by the fault itself, not sent by kill or raise
  bool write_access = false;         // a page fault on a write
  std::uintptr_t fault_address = 0;  // the address accessed (faults only)
  std::uintptr_t instruction = 0;    // the faulting instruction
  std::uintptr_t stack_pointer = 0;
  std::uintptr_t frame_pointer = 0;
};

// Runs in the signal handler: it must allocate nothing and take no lock.
using FatalSignalHandler = void (*)(const FaultContext&);

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGTRAP on an alternate
// stack of the calling thread, and loads what the stack walk would otherwise load on first use.
// The handler runs once for the first signal; a thread that faults meanwhile waits for the report
// to end the process. Afterwards the default action is restored and the signal raised again.
bool install_fatal_signal_handler(FatalSignalHandler handler);

}  // namespace tarvelo::platform
