#pragma once
// The train view's side of one running set of RTS locomotive DLLs: the bridge's consist, the key
// bindings and switch state through which keys and the mouse work the driven unit's cab
// switches, the DLL messages and the world values sent with each exchange. A unit argument of -1
// stands for the driven unit. Everything runs on the main thread; each request to the DLL host
// blocks until it answers or its time-out passes.
//
// The work lives in files by job (src/dlls): the start and re-layout, the exchange, the cab keys,
// the switches, and the cab window.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/trainplugin/legacy_world.h"
#include "tarvelo/viewer/train/dlls/cab_key.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::simulation {
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

// A key as a cab switch's shortcut name gives it; key 0 is no key.
struct KeyChord {
  std::uint32_t key = 0;  // GLFW's key numbering
  bool shift = false;
  bool ctrl = false;
  bool operator==(const KeyChord&) const = default;
};

// One car of a train handed to a start or a re-layout, in the train's car order.
struct DllCar {
  const formats::WagonDefinition* definition = nullptr;
  std::string folder;  // under TRAINS/TRAINSET
  std::string file;    // the .eng or .wag base name
  std::uint32_t uid = 0;
  std::uint32_t id = 0;
};

// A key event as the frame gives it to the cab keys.
struct CabKeyEvent {
  std::uint32_t key = 0;
  bool pressed = false;  // false: released
  bool shift = false;
  bool ctrl = false;
};

// Where the engineer is, in the frame of the cab the player views; valid only while he sits or
// stands in a cab.
struct EngineerPosition {
  glm::vec3 point{0.0f};
  bool valid = false;
};

struct LegacyDlls {
  using CabKey = viewer::CabKey;
  struct HeldSwitch {
    std::int64_t unit = 0;
    std::uint32_t id = 0;
  };
  struct SwitchDrag {
    std::int64_t unit = 0;
    std::uint32_t id = 0;
    float scale = 0;  // 0: a discrete drag
    float weight_x = 0;
    float weight_y = 0;
    std::uint32_t flags = 0;  // the switch definition's
  };
  // One per train of an exchange: per car the triggers of its exterior and cab sounds, and per
  // aux sound of the car its triggers.
  struct TrainTriggers {
    std::vector<std::vector<std::int32_t>> exterior;
    std::vector<std::vector<std::int32_t>> cab;
    std::vector<std::vector<std::vector<std::int32_t>>> aux;
  };

  static constexpr std::size_t kMessageLimit = 40;

  LegacyDlls() = default;
  LegacyDlls(const LegacyDlls&) = delete;
  LegacyDlls& operator=(const LegacyDlls&) = delete;

  // The cab keys.
  void load_cab_keys(std::int64_t unit);
  // Sends every key-bound spring switch of the driven unit that is still pushed back.
  void sync_switches();

  // The switches.
  void forward_key(const CabKeyEvent& event, const EngineerPosition& position);
  static bool key_in_reach(const formats::InteriorDetails::Switch& item, const EngineerPosition& position);
  std::uint32_t next_switch_position(std::uint32_t id, std::int32_t step, bool take_key_out,
                                     std::int64_t unit);
  void set_switch(std::uint32_t id, std::uint32_t position, std::int64_t unit = -1);
  void click_switch(std::uint32_t id, std::int32_t step, bool take_key_out, std::int64_t unit);
  bool begin_switch_drag(std::uint32_t id, float scale, std::int64_t unit);
  void drag_switch(float dx, float dy, bool take_key_out);
  void end_switch_drag();
  void release_held_switch();
  bool car_has_dll_cab(std::int64_t unit) const;

  // Driving another car and new trains.
  bool switch_driven_car(std::uint64_t car, const simulation::Train& train, std::int32_t dll_mode);
  bool relayout_trains(const core::Vfs& vfs, const std::vector<std::vector<DllCar>>& car_lists,
                       const std::vector<simulation::Train*>& trains);

  // The exchange's share.
  void take_host_text(std::string_view text);
  const std::uint32_t* car_output_item(std::uint64_t group, std::uint64_t car, std::uint64_t item) const;
  const std::uint32_t* cab_sound_outputs(std::int64_t unit) const;
  const std::uint32_t* car_sound_values(std::uint64_t group, std::uint64_t car) const;
  float scan_distance() const;
  // The trains the DLL host holds: the consist's unit groups; 0 without a consist.
  std::size_t dll_host_train_count() const;
  void set_dll_air(std::uint8_t mode);

  // The driven unit, -1 before the first successful enter or without a consist.
  std::int64_t driven_unit() const;
  // The unit itself for -1.
  std::int64_t resolve_unit(std::int64_t unit) const;
  const dllhost::UnitOutput* output_of(std::int64_t unit) const;
  const formats::InteriorDetails* interior_of(std::int64_t unit) const;
  void take_consist_log();

  std::unique_ptr<trainplugin::LegacyConsist> consist;  // shut down when freed, after the rest
  std::vector<CabKey> cab_keys;
  // (unit << 32 | switch id) -> 1 while the next toggle of that single-key switch goes down.
  std::map<std::uint64_t, std::uint8_t> switch_directions;
  std::optional<HeldSwitch> held_switch;
  std::optional<SwitchDrag> drag;
  std::deque<std::string> messages;  // oldest first
  trainplugin::LegacyWorld world;
  std::vector<TrainTriggers> step_triggers;  // the last exchange's; kept for their storage
  bool keys_enabled = false;
  bool engineer_active = false;
  char switch_filter[64] = {};
  // What the player is told once when DLLs stop driving, and what has been told already.
  struct StopNotice {
    std::string log;     // English
    std::string screen;  // in the player's language
  };
  std::vector<StopNotice> stop_notices;
  bool host_stop_told = false;
  // Seconds the set has run since its start without its driven unit initialised; -1 once it is.
  double uninitialised_seconds = 0;
  bool uninitialised_told = false;
};

// "drive.dll: Run crashed (0xC0000005 at drive.dll+0x1010)" of the host's line "DLL <path>: Run
// crashed (...); the DLL is switched off".
std::string short_dll_fault(std::string_view line);

// Null when no car has a DLL (then `message` stays empty) or when the set does not start (then
// `message` says why).
std::unique_ptr<LegacyDlls> start_legacy_dlls(const core::Vfs& vfs, const std::vector<DllCar>& cars,
                                              simulation::Train& train, std::string& message,
                                              std::int32_t dll_mode, const core::VirtualPath& route_folder,
                                              bool apply_brakes, const std::filesystem::path& host = {});
// The user's own extraction folder under the temporary folder, made private; empty with `error`
// set when there is none or it is not private.
std::filesystem::path legacy_extract_folder(std::string& error);
// The RTS folder that holds the first car file found as a real file; empty when none is.
std::filesystem::path legacy_host_paths(const core::Vfs& vfs, const std::vector<DllCar>& cars,
                                        const std::filesystem::path& extract_folder);
// Whether any of the cars names a locomotive DLL.
bool any_dll_car(const std::vector<DllCar>& cars);
std::vector<trainplugin::LegacyConsist::UnitInfo> legacy_unit_infos(const std::vector<DllCar>& cars);
KeyChord parse_cab_key(std::string_view name);
// One trigger record per entry of `trains` (null entries allowed), filled from the reply.
void poll_legacy_host(LegacyDlls& set, const std::vector<const simulation::Train*>& trains,
                      std::vector<LegacyDlls::TrainTriggers>& triggers);

// The window "Cab (locomotive DLL)"; `extra` is drawn after the "Cab keys" checkbox.
void draw_legacy_cab_window(LegacyDlls& set, const std::function<void()>& extra);

}  // namespace tarvelo::viewer
