#pragma once
// One guarded call of a DLL entry point with what follows every such call: the write-back of the
// layout copies made for it and the report of a fault, which switches the DLL off.

#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/guarded_call.h"

namespace tarvelo::dllhost {

// The guarded call of one entry point, named in the session's call record while it runs: should
// the host die or hang inside the DLL, the client can still say which DLL and entry it was.
template <class Call>
std::uint32_t named_dll_call(DllSession& session, const DllRecord& dll, std::u16string_view entry,
                             const Call& call) {
  session.begin_call(dll, entry);
  const std::uint32_t code = guarded_dll_call(call);
  session.end_call();
  return code;
}

// True when the call returned.
template <class Call>
bool call_dll(DllSession& session, DllRecord& dll, std::u16string_view entry, const Call& call,
              bool write_back = true) {
  const std::uint32_t code = named_dll_call(session, dll, entry, call);
  if (write_back) session.write_back_adapted();
  if (code == 0) return true;
  session.report_dll_crash(dll, entry, code);
  return false;
}

inline bool callable(const DllRecord* dll) { return dll != nullptr && !dll->switched_off; }

// The unit's j-th AUXLIB object.
inline std::uint8_t* auxlib(UnitRecord& unit, std::size_t j) {
  return unit.objects.auxlibs.at(static_cast<std::uint32_t>(j));
}

// The init state of `_Init` for a unit: on entering it, or when a multiple-unit pass takes it.
std::uint32_t init_state(const DllSession& session, const UnitRecord& unit, bool on_enter);
// Whether the unit's DLLs let control `control` move to `position`.
bool call_can_switch(DllSession& session, UnitRecord& unit, std::uint32_t control, std::uint32_t position);

}  // namespace tarvelo::dllhost
