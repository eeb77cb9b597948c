// The guard under Wine: an exception frame on the thread's chain (the structured exceptions that
// Wine makes of the fault signals), left through the unwinding that the frame's handler starts.
#ifdef TARVELO_DLLHOST_WINE

#include <windows.h>
// clang-format off
#include <wine/exception.h>
// clang-format on

#include "tarvelo/dllhost/host/guarded_call.h"

namespace tarvelo::dllhost {

namespace {

thread_local std::uint32_t caught_code = 0;

LONG CALLBACK keep_fault(EXCEPTION_POINTERS* pointers) {
  FaultRecord fault;
  caught_code = 0;
  if (pointers != nullptr && pointers->ExceptionRecord != nullptr) {
    const EXCEPTION_RECORD& r = *pointers->ExceptionRecord;
    caught_code = r.ExceptionCode;
    fault.code_address = reinterpret_cast<std::uintptr_t>(r.ExceptionAddress);
    fault.parameter_count = r.NumberParameters;
    if (r.NumberParameters >= 1) fault.access_kind = static_cast<std::uint32_t>(r.ExceptionInformation[0]);
    if (r.NumberParameters >= 2) fault.data_address = static_cast<std::uint32_t>(r.ExceptionInformation[1]);
  }
  set_fault_record(fault);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Apart from the frame, so that a C++ exception never crosses it.
void run_body(void (*body)(void*), void* context, volatile std::uint32_t& code) {
  try {
    body(context);
  } catch (...) {
    set_fault_record(FaultRecord{});
    code = exception_code::cpp_exception;
  }
}

}  // namespace

std::uint32_t run_guarded_frame(void (*body)(void*), void* context) {
  volatile std::uint32_t code = 0;
  volatile std::uint32_t thrown = 0;
  __TRY { run_body(body, context, thrown); }
  __EXCEPT(keep_fault) { code = caught_code; }
  __ENDTRY
  return code != 0 ? code : thrown;
}

}  // namespace tarvelo::dllhost

#endif
