#pragma once
// The simulator's side of one set of RTS locomotive DLLs running in the DLL host: the units of
// its trains in groups (one group per train, numbered across all groups), the host's client, each
// unit's DLL settings, and what the host answers. Every operation runs on the owner's frame
// thread; each request blocks it until the host answers or its time-out passes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tarvelo/core/virtual_path.h>
#include <tarvelo/dllhost/outputs.h>
#include <tarvelo/dllhost/requests.h>

#include "tarvelo/trainplugin/cab_brake_reading.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct WagonDefinition;
struct InteriorDetails;
}  // namespace tarvelo::formats

namespace tarvelo::simulation {
class LocomotiveController;
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::trainplugin {

struct DllAirSetting;
struct LegacyWorld;
struct SoundSetTable;
struct UnitDllSettings;

// A change of the unit that holds control, as a frame reply reported it.
struct ControlChange {
  bool pending = false;
  bool taken = false;
  std::int32_t holder = -1;
  bool operator==(const ControlChange&) const = default;
};

class LegacyConsist {
 public:
  static constexpr std::uint64_t NO_UNIT = ~std::uint64_t{0};

  // The unit outputs of the last reply of requests 3, 4 and 8, one per unit of the host; shared
  // with the controllers, which read them only while `received` is set.
  struct Outputs {
    std::vector<dllhost::UnitOutput> units;
    bool received = false;
    // The host ended, stopped answering or no longer matches the consist: no DLL drives any more.
    bool stopped = false;
    // Per unit: its DLL has driven it (a reply showed it initialised). Only such a unit brakes
    // when its DLL stops; one whose DLL never ran is left alone.
    std::vector<bool> ran;
  };

  // One car of the consist as its owner describes it, in consist order.
  struct UnitInfo {
    const formats::WagonDefinition* wagon = nullptr;  // null when the car's file did not read
    core::VirtualPath file;                           // TRAINS/TRAINSET/<folder>/<file>.eng or .wag
    std::uint32_t car_uid = 0;
    std::uint32_t car_id = 0;  // follows the unit across layouts; 0 none
  };

  // Reads one unit's DLL settings (read_dll_settings's shape): the record, the content, the
  // extraction folder, the unit, the route folder, the consist's sound sets and its message text.
  using SettingsReader =
      std::function<void(UnitDllSettings&, const core::Vfs&, const std::filesystem::path&, const UnitInfo&,
                         const std::optional<core::VirtualPath>&, SoundSetTable&, std::string&)>;

  // Reads every unit's settings from content, starts the host (`host_path` empty: the default)
  // and loads the DLLs. Nothing, with the reason in `error`, when no unit has a DLL or the host
  // does not start or load.
  static std::unique_ptr<LegacyConsist> setup(
      const core::Vfs& vfs, const std::filesystem::path& extract_folder, std::vector<UnitInfo> units,
      const std::filesystem::path& dll_folder, std::string* error = nullptr,
      const std::filesystem::path& host_path = {}, const std::optional<core::VirtualPath>& route_folder = {});
  // The same with the settings read by `reader`, here and for the units that later layouts add.
  static std::unique_ptr<LegacyConsist> setup(
      SettingsReader reader, const core::Vfs& vfs, const std::filesystem::path& extract_folder,
      std::vector<UnitInfo> units, const std::filesystem::path& dll_folder, std::string* error = nullptr,
      const std::filesystem::path& host_path = {}, const std::optional<core::VirtualPath>& route_folder = {});

  LegacyConsist(const LegacyConsist&) = delete;
  LegacyConsist& operator=(const LegacyConsist&) = delete;
  // Marks the outputs not received and empties them, then shuts the host down.
  ~LegacyConsist();

  // Requests. Each is false at once without a running host; the host's texts go to the log.
  // Enters `unit` with `train`'s cars as the first group's (value -1: none).
  bool send_enter(std::uint64_t unit, const simulation::Train& train, bool flag, std::int32_t value);
  // As send_enter, and writes the brake values that the DLLs initialised back into the cars.
  bool enter(std::uint64_t unit, simulation::Train& train, bool flag, std::int32_t value);
  // Mode false: moves the control by `value` steps, the DLL asked; true: puts it back. True when
  // it moved.
  bool switch_control(std::uint64_t unit, std::uint32_t control, float value, bool mode);
  bool can_switch(std::uint64_t unit, std::uint32_t control, std::int32_t position);
  // One step: `trains` one per group in group order (null entries allowed).
  bool exchange(double step, std::span<const simulation::Train* const> trains, const LegacyWorld& world);
  // A new division of the units into trains after a coupling or a cut; set_train_kinds first.
  // After a failure the consist counts as stopped: its host's units no longer match.
  bool send_layout(const core::Vfs& vfs, std::vector<std::vector<UnitInfo>> groups,
                   std::span<const simulation::Train* const> trains);

  bool host_running() const;
  // The host's last line about a DLL that failed or was switched off ("DLL <path>: ..."); empty
  // while it has said none.
  const std::string& last_dll_fault() const;
  // A unit whose DLL had driven it and was then switched off, with the host's last line about a
  // failed DLL at the time (empty when it said none).
  struct SwitchedOff {
    std::uint64_t unit = 0;
    std::string fault;
  };
  // The units switched off since the last call, each once for the consist's life.
  std::vector<SwitchedOff> take_switched_off();
  // Why the host stopped; "no host" without a client.
  std::string host_status_text() const;
  std::string take_log();

  // Accessors; (g, j) is unit j of group g, a single index i is (0, i). Out of range: null,
  // false or the default reading.
  const formats::InteriorDetails* unit_settings(std::uint64_t i) const;  // null for a cab without items
  bool group_flag(std::uint64_t g, std::uint64_t j) const;               // the unit runs a DLL
  bool unit_flag(std::uint64_t i) const;
  const dllhost::UnitOutput* group_output(std::uint64_t g, std::uint64_t j) const;
  const dllhost::UnitOutput* unit_output(std::uint64_t i) const;
  CabBrakeReading cab_reading(std::uint64_t g, std::uint64_t j) const;
  // One car state per unit; groups without a train stay zero. Without a world, electric engines
  // without a line voltage carry none.
  std::vector<dllhost::CarState> fill_car_states(std::span<const simulation::Train* const> trains,
                                                 const LegacyWorld* world) const;

  // A controller for unit (g, j), made even when the pair names no unit (it then finds no
  // outputs); the owner hands it to the train.
  std::unique_ptr<simulation::LocomotiveController> make_controller(std::uint64_t g, std::uint64_t j) const;
  std::unique_ptr<simulation::LocomotiveController> make_first_group_controller(std::uint64_t j) const;

  // What the owner reads and sets.
  const std::vector<std::uint64_t>& group_offsets() const;
  std::span<const UnitInfo> units() const;
  const std::vector<dllhost::LoadedDll>& loaded_dlls() const;  // a status other than 0: refused
  std::uint64_t entered_unit() const;                          // NO_UNIT: none
  void set_entered_unit(std::uint64_t unit);
  const std::vector<dllhost::UnitBrakeState>& brake_states() const;
  std::shared_ptr<DllAirSetting> air_setting() const;
  std::shared_ptr<const Outputs> outputs() const;
  void set_train_kinds(std::vector<std::uint32_t> kinds);  // one per group of the next layout
  // Units that came back into the consist with a DLL since the last call.
  std::uint64_t take_resumed_with_dll();
  float look_ahead_request() const;  // m the DLLs asked to see ahead in the last frame
  // The last change of the control holder, reset to none.
  ControlChange take_control_change();

 private:
  struct Impl;
  LegacyConsist();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::trainplugin
