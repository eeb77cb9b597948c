// The eleven functions that RTS DLLs look up in the host's module and call back, with the C
// calling convention. Each reads the current state and forwards to it; without a state each gives
// its answer for that case.

#include <cstddef>

#include "dll_session_impl.h"

namespace {

using tarvelo::dllhost::DllSession;

}  // namespace

namespace tarvelo::dllhost {

// Apart, so that the callbacks need no frame for them.
[[gnu::noinline]] void* DllSession::current_loco_object_by_name_further(ByNameAsk ask) {
  DllSession* s = current();
  return s ? s->loco_object_by_name_further(ask.dll, pointer_from<const void>(ask.key.owner), ask.key.type,
                                            ask.key.name, ask.key.extra)
           : nullptr;
}

[[gnu::noinline]] void* DllSession::current_cab_object_by_name_further(ByNameAsk ask) {
  DllSession* s = current();
  return s ? s->cab_object_by_name_further(ask.dll, pointer_from<const void>(ask.key.owner), ask.key.type,
                                           ask.key.name, ask.key.extra)
           : nullptr;
}

}  // namespace tarvelo::dllhost

// The five arguments of a by-name callback, each of 32 bits, lie on the stack as one of these.
static_assert(sizeof(DllSession::ByNameAsk) == 20 && offsetof(DllSession::ByNameAsk, key) == 4);

// A DLL built by another compiler may call with the stack aligned to 4 bytes only: each export
// aligns its own.
#define RTS_EXPORT extern "C" __attribute__((visibility("default"), used, force_align_arg_pointer))

RTS_EXPORT void* _RTSGetCabObject(void* dll, void* cab, std::int32_t type, std::int32_t index,
                                  std::int32_t second) {
  DllSession* s = DllSession::current();
  return s ? s->get_cab_object(dll, cab, type, index, second) : nullptr;
}

// The by-name callbacks take their five arguments as one, which the calling convention passes the
// same way.
RTS_EXPORT void* _RTSGetCabObjectByName(DllSession::ByNameAsk ask) {
  return DllSession::current_cab_object_by_name(ask);
}

RTS_EXPORT std::int32_t _RTSGetInteger(void* loco, std::int32_t code, std::int32_t argument) {
  DllSession* s = DllSession::current();
  return s ? s->get_integer(loco, code, argument) : 0;
}

RTS_EXPORT void* _RTSGetLocoObject(void* dll, void* loco, std::int32_t type, std::int32_t index,
                                   std::int32_t) {
  DllSession* s = DllSession::current();
  return s ? s->get_loco_object(dll, loco, type, index) : nullptr;
}

RTS_EXPORT void* _RTSGetLocoObjectByName(DllSession::ByNameAsk ask) {
  return DllSession::current_loco_object_by_name(ask);
}

RTS_EXPORT std::int32_t _RTSGetNamedInteger(void* block, std::int32_t type, const char16_t* name) {
  DllSession* s = DllSession::current();
  return s ? s->get_named_integer(block, type, name) : 0;
}

RTS_EXPORT void* _RTSGetObject(void* dll, void* owner, std::uint32_t selector, std::int32_t type,
                               std::int32_t index, std::int32_t second) {
  DllSession* s = DllSession::current();
  return s ? s->get_object(dll, owner, static_cast<std::int16_t>(selector), type, index, second) : nullptr;
}

RTS_EXPORT void* _RTSGetObjectByName(void* dll, void* owner, std::uint32_t selector, std::int32_t type,
                                     const char16_t* name, std::int32_t extra) {
  DllSession* s = DllSession::current();
  return s ? s->get_object_by_name(dll, owner, static_cast<std::int16_t>(selector), type, name, extra)
           : nullptr;
}

RTS_EXPORT std::int32_t _RTSGetTrackItems(void*, void* loco, std::int32_t mask, float distance, void** result,
                                          std::int32_t* count) {
  DllSession* s = DllSession::current();
  if (s == nullptr) {
    *result = nullptr;
    *count = 0;
    return 0;
  }
  return s->get_track_items(loco, mask, distance, result, count);
}

RTS_EXPORT std::int32_t _RTSIsSMSTriggerOn(void* sms, std::uint32_t trigger) {
  DllSession* s = DllSession::current();
  return s ? s->is_sms_trigger_on(sms, trigger) : -3;
}

RTS_EXPORT std::int32_t _RTSSetIntegerG(void* loco, std::int32_t code, std::int32_t value) {
  DllSession* s = DllSession::current();
  return s ? s->set_integer(loco, code, value) : 0;
}
