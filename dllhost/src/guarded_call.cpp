#include "tarvelo/dllhost/host/guarded_call.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "entry_trampoline.h"
#include "tarvelo/dllhost/host/float_control.h"

namespace tarvelo::dllhost {

namespace {

thread_local FaultRecord last_fault;

// Runs invoke() under the guard; what it returns goes to *out only when it returned.
template <class Result, class Invoke>
std::uint32_t guarded(Invoke invoke, Result* out) {
  struct Context {
    Invoke& invoke;
    Result value{};
  } context{invoke};
  const std::uint32_t code = run_guarded(
      [](void* p) {
        auto& c = *static_cast<Context*>(p);
        c.value = c.invoke();
      },
      &context);
  if (code == 0) *out = std::move(context.value);
  return code;
}

template <class Invoke>
std::uint32_t guarded(Invoke invoke) {
  return run_guarded([](void* p) { (*static_cast<Invoke*>(p))(); }, &invoke);
}

bool low_byte(std::uint32_t value) { return (value & 0xFF) != 0; }

template <class T>
std::uint32_t word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  } else {
    static_assert(sizeof(T) == 4);
    return std::bit_cast<std::uint32_t>(value);
  }
}

std::uint32_t call(const void* entry, std::initializer_list<std::uint32_t> words) {
  return tarvelo_call_entry(entry, words.begin(), static_cast<std::uint32_t>(words.size()));
}

}  // namespace

const FaultRecord& fault_record() { return last_fault; }

void set_fault_record(const FaultRecord& fault) { last_fault = fault; }

std::uint32_t run_guarded(void (*body)(void*), void* context) {
  // A fault leaves the floating-point setting as the DLL had it: the host's own comes back.
  const FloatControl saved = read_float_control();
  const std::uint32_t code = run_guarded_frame(body, context);
  if (code != 0) reset_float_control(saved);
  return code;
}

std::uint32_t guarded_dll_call(const DllVersionCall& c) {
  return guarded([&] { return call(reinterpret_cast<const void*>(c.entry), {c.slot}); }, c.result);
}

std::uint32_t guarded_dll_call(const InitRtsLibraryCall& c) {
  return guarded(
      [&] {
        return low_byte(call(reinterpret_cast<const void*>(c.entry), {word(c.module), word(c.record)}));
      },
      c.result);
}

std::uint32_t guarded_dll_call(const InitCall& c) {
  return guarded(
      [&] {
        return low_byte(call(reinterpret_cast<const void*>(c.entry),
                             {word(c.object), word(c.loco), c.state, 0u, word(c.world)}));
      },
      c.result);
}

std::uint32_t guarded_dll_call(const RunCall& c) {
  return guarded([&] {
    call(reinterpret_cast<const void*>(c.entry),
         {word(c.object), word(c.loco), c.flags, word(c.step), word(c.world)});
  });
}

std::uint32_t guarded_dll_call(const ChangeLocoCall& c) {
  return guarded([&] {
    call(reinterpret_cast<const void*>(c.entry), {word(c.object), word(c.master), c.flags});
  });
}

std::uint32_t guarded_dll_call(const CanWorkWithCall& c) {
  return guarded(
      [&] {
        return low_byte(call(reinterpret_cast<const void*>(c.entry), {word(c.loco), word(c.series)}));
      },
      c.result);
}

std::uint32_t guarded_dll_call(const CanSwitchCall& c) {
  return guarded(
      [&] {
        return low_byte(call(reinterpret_cast<const void*>(c.entry),
                             {word(c.loco), word(c.object), c.control, c.position}));
      },
      c.result);
}

std::uint32_t guarded_dll_call(const SwitchedCall& c) {
  return guarded([&] {
    call(reinterpret_cast<const void*>(c.entry), {word(c.loco), word(c.object), c.control, c.previous});
  });
}

std::uint32_t guarded_dll_call(const SpeedLimitCall& c) {
  const SpeedLimitValue* v = c.values;
  return guarded([&] {
    call(reinterpret_cast<const void*>(c.entry),
         {word(c.loco), v[0].words[0], v[0].words[1], v[0].words[2], v[1].words[0], v[1].words[1],
          v[1].words[2], v[2].words[0], v[2].words[1], v[2].words[2]});
  });
}

std::uint32_t guarded_dll_call(const AlsnCall& c) {
  return guarded([&] {
    call(reinterpret_cast<const void*>(c.entry),
         {word(c.object), word(c.lists[0]), c.counts[0], word(c.lists[1]), c.counts[1], word(c.lists[2]),
          c.counts[2], word(c.least_limit), word(c.next_limit), word(c.next_distance), c.direction});
  });
}

std::uint32_t guarded_dll_call(const TextReadCall& c) {
  constexpr std::size_t MOST = 1024;
  // Kept out here, so a fault while reading leaves nothing half-made behind.
  std::u16string text;
  const std::uint32_t code = guarded([&] {
    for (std::size_t i = 0; i < MOST && c.text[i] != 0; ++i) text += c.text[i];
  });
  if (code == 0) *c.result = std::move(text);
  return code;
}

}  // namespace tarvelo::dllhost
