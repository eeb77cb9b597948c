#pragma once
// The mirrored RTS objects of one unit beyond its LOCO, ENGINE and CABIN: arrays of fixed-size
// objects that are sized once (at the build or the binding) and never grown, so the addresses
// that the DLLs hold stay put while the unit lives.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <tarvelo/dllhost/unit_settings.h>

#include "tarvelo/dllhost/host/dll_record.h"

namespace tarvelo::dllhost {

// Object sizes of the host's layout.
inline constexpr std::uint32_t SWITCH_SIZE = 104;
inline constexpr std::uint32_t DISPLAY_SIZE = 108;
inline constexpr std::uint32_t SCREEN_SIZE = 76;
inline constexpr std::uint32_t CLSSUB_SIZE = 204;
inline constexpr std::uint32_t INTLIGHT_SIZE = 136;
inline constexpr std::uint32_t TEXCHANGE_SIZE = 24;
inline constexpr std::uint32_t DOOR_SIZE = 120;
inline constexpr std::uint32_t ANIMATION_SIZE = 48;
inline constexpr std::uint32_t LIGHT_SIZE = 164;
inline constexpr std::uint32_t DIESELPART_SIZE = 20;
inline constexpr std::uint32_t SMS_SIZE = 332;
inline constexpr std::uint32_t PARAM_SIZE = 12;
inline constexpr std::uint32_t AUXLIB_SIZE = 84;
inline constexpr std::uint32_t DIESEL_PARTS = 4;
inline constexpr std::uint32_t SMS_RING = 96;

// Counts and ids that size object arrays are cut here, so a bad count asks for no billions.
inline constexpr std::uint32_t MOST_OBJECTS = 65536;
// The switches- and displays-block numbers count only up to here.
inline constexpr std::uint32_t MOST_BLOCK_NUMBER = 4096;

// `count` zeroed objects of `stride` bytes each, one after the other.
class ObjectArray {
 public:
  void make(std::uint32_t count, std::uint32_t stride) {
    count_ = count;
    stride_ = stride;
    bytes_.reset(count ? new std::uint8_t[std::size_t{count} * stride]() : nullptr);
  }
  std::uint32_t size() const { return count_; }
  std::uint8_t* at(std::uint32_t i) const { return bytes_.get() + std::size_t{i} * stride_; }
  // The first object, null when there is none.
  std::uint8_t* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint32_t count_ = 0;
  std::uint32_t stride_ = 0;
};

// An SMS object and the trigger-state block that request 4 points it at.
struct SmsObject {
  alignas(8) std::uint8_t bytes[SMS_SIZE]{};
  alignas(8) std::uint8_t triggers[32]{};
};

struct ScreenEntry {
  std::uint32_t display = 0;
  alignas(8) std::uint8_t screen[SCREEN_SIZE]{};
  ObjectArray elements;  // CLSSUB
  std::vector<std::vector<char16_t>> texts;
};

// What the host keeps behind one AUXLIB object.
struct AuxEntry {
  DllRecord* dll = nullptr;
  std::vector<AuxCall> calls;
  ObjectArray stack;
  ObjectArray params;
  std::unique_ptr<SmsObject> sms = std::make_unique<SmsObject>();
  bool has_sound = false;
};

struct UnitObjects {
  ObjectArray lights;
  ObjectArray car_doors;
  std::vector<float> door_timers;
  ObjectArray animations;
  ObjectArray diesel_parts;
  SmsObject sms;
  SmsObject cab_sms;
  // The cab.
  ObjectArray switches;
  std::vector<std::uint8_t> moved;
  std::vector<std::vector<std::vector<float>>> stops;  // per control: its stop groups
  ObjectArray displays;
  std::vector<std::unique_ptr<ScreenEntry>> screens;
  ObjectArray interior_lights;
  ObjectArray texture_changes;
  ObjectArray cab_doors;
  ObjectArray cab_animations;
  // Made at the binding.
  ObjectArray stack;
  ObjectArray params;
  std::array<ObjectArray, 3> values;  // the value arrays A, B and C
  ObjectArray auxlibs;
  std::vector<AuxEntry> aux;
  std::uint32_t aux_pair[2]{};  // {AUXLIB array, count}, what LOCO+476 points to
  // The LOCO objects of the units this one works with in multiple (LOCO+432).
  std::vector<std::uint32_t> worked_with;
};

}  // namespace tarvelo::dllhost
