#pragma once
// A unit of the consist and a train of the layout, as the host's state owns them. The objects
// that the DLLs see are plain byte blocks laid out as the RTS structures are; their addresses are
// handles and never change while the record lives, so records are held by pointer.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <tarvelo/dllhost/unit_settings.h>

#include "tarvelo/dllhost/host/dll_record.h"
#include "tarvelo/dllhost/host/unit_objects.h"

namespace tarvelo::dllhost {

static_assert(sizeof(void*) == 4, "the RTS objects hold 32-bit addresses: the host is an i386 program");

inline constexpr std::size_t LOCO_ROOM = 520;    // the largest of WAGON (388), LOCOD (516), LOCOE (520)
inline constexpr std::size_t ENGINE_ROOM = 224;  // the larger of ENGINEE (216) and ENGINED (224)
inline constexpr std::size_t CABIN_SIZE = 340;
inline constexpr std::size_t OLD_CABIN_SIZE = 336;
inline constexpr std::size_t OBJECT_SIZE = 132;
inline constexpr std::size_t USER_BLOCK_SIZE = 1024;
inline constexpr std::size_t TRAIN_AREA_SIZE = 1024;

inline constexpr std::uint8_t KIND_ELECTRIC = 1;
inline constexpr std::uint8_t KIND_DIESEL = 2;

// A copy of the LOCO or CABIN object in an older layout, handed to a DLL that needs one.
struct LayoutCopy {
  alignas(8) std::uint8_t loco[LOCO_ROOM]{};
  alignas(8) std::uint8_t cabin[OLD_CABIN_SIZE]{};
  bool built = false;
};

// Layout copy slots: the LOCO copies of adapter kinds 1 and 2, and the CABIN copy.
inline constexpr std::size_t LAYOUT_COPIES = 3;
inline constexpr std::size_t CABIN_COPY_SLOT = 2;
inline constexpr std::uint32_t CABIN_COPY_KIND = 256;  // its kind in the write-back list

struct TrainRecord;

struct UnitRecord {
  alignas(8) std::uint8_t loco[LOCO_ROOM]{};
  alignas(8) std::uint8_t engine[ENGINE_ROOM]{};
  UnitSettings settings;
  std::uint32_t unit_index = 0;
  std::uint32_t train_index = 0;
  bool bound = false;
  bool initialised = false;
  DllRecord* dll = nullptr;
  alignas(8) std::uint8_t cabin[CABIN_SIZE]{};
  std::array<LayoutCopy, LAYOUT_COPIES> copies{};
  alignas(8) std::uint8_t object[OBJECT_SIZE]{};
  alignas(8) std::uint8_t user_block[USER_BLOCK_SIZE]{};
  TrainRecord* train = nullptr;
  UnitObjects objects;

  bool is_locomotive() const {
    return settings.engine_kind == KIND_ELECTRIC || settings.engine_kind == KIND_DIESEL;
  }
  bool has_cab() const { return settings.cab.parsed; }
  // The car's id, under which it is parked; 0 for none.
  std::uint32_t park_id() const { return settings.car_id; }

  std::uint32_t loco_u32(std::size_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, loco + offset, 4);
    return v;
  }
  void set_loco_u32(std::size_t offset, std::uint32_t v) { std::memcpy(loco + offset, &v, 4); }

  bool reversed() const { return (loco_u32(28) & 1) != 0; }
  bool usable_dll() const { return dll != nullptr && !dll->switched_off; }
};

struct TrainRecord {
  alignas(8) std::uint8_t area[TRAIN_AREA_SIZE]{};
  std::vector<UnitRecord*> units;
  std::uint32_t first_unit = 0;
  std::uint32_t unit_count = 0;
  std::uint8_t kind = 1;

  void set_kind(std::uint8_t k) { kind = area[0] = k; }
};

// Offsets in the LOCO object that the host itself keeps.
inline constexpr std::size_t LOCO_FLAGS = 28;        // bit 2: the unit the driver entered
inline constexpr std::size_t LOCO_STATE = 388;       // the LOCO flags word
inline constexpr std::size_t LOCO_FIRST_LINK = 436;  // address of the unit's entry in its train's list
inline constexpr std::size_t LOCO_LAST_LINK = 440;
inline constexpr std::uint32_t FLAG_ENTERED = 0x4;
inline constexpr std::uint32_t CONTROL_FLAGS = 0x30000;  // linked to the unit before or after it
inline constexpr std::uint32_t LINKED_BEFORE = 0x10000;
inline constexpr std::uint32_t LINKED_AFTER = 0x20000;
inline constexpr std::uint32_t STATE_GATHERS = 0x01;  // LOCO+388: takes the locomotives linked to it
inline constexpr std::uint32_t STATE_MARKED = 0x04;
inline constexpr std::uint32_t STATE_NOT_TAKEN = 0x88;
inline constexpr std::uint32_t STATE_WITH_MASTER = 0x10;
inline constexpr std::uint32_t STATE_INITIALISED = 0x20;
inline constexpr std::uint32_t STATE_TAPE = 0x10000;
inline constexpr std::size_t LOCO_WORKED_COUNT = 396;
inline constexpr std::size_t LOCO_WORKED_WITH = 432;
inline constexpr std::size_t LOCO_CAN_WORK_WITH = 452;

}  // namespace tarvelo::dllhost
