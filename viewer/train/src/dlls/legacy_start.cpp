// Starting a set for the player's train, driving another car and re-laying the set out when the
// DLL trains change.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/trainplugin/utf16_text.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// A DLL car is one whose engine names a library. Wagons, cars without a definition and engines
// with an empty library name are not.
bool is_dll_car(const DllCar& car) {
  return car.definition && car.definition->engine && !car.definition->engine->library_module.empty();
}

core::VirtualPath car_file_path(const DllCar& car) {
  if (!car.definition) return {};
  return formats::trainset_file_path(car.folder, car.file, car.definition->engine.has_value());
}

bool has_rts_program(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder / "rts1.exe", ec);
  return !ec && fs::exists(status);
}

// Compares the last part of the path without regard to case, so "Packs" matches "PACKS". The casts
// are needed because tolower() is undefined for a negative char.
bool same_name(const fs::path& a, std::string_view b) {
  const std::string name = a.filename().string();
  if (name.size() != b.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A file from a pack has no installation above its extracted copy: the installation is the
// folder that holds the packs' folder.
std::optional<fs::path> pack_installation(const core::Vfs& vfs, const core::VirtualPath& path) {
  const std::optional<core::FileOrigin> origin = vfs.source_of(path);
  // No value for a file that lies loose on the disk; the caller then keeps the root it found from
  // the file's own path.
  if (!origin || !origin->archive) return std::nullopt;
  // Climbs until a folder is its own parent, which is the root. A pack in /games/PACKS/a gives
  // /games. With no PACKS folder on the way, the pack's own folder is the answer.
  for (fs::path folder = origin->file.parent_path(); !folder.empty() && folder != folder.parent_path();
       folder = folder.parent_path())
    if (same_name(folder, "PACKS")) return folder.parent_path();
  return origin->file.parent_path();
}

// Both bounds are checked because the list of cars and the simulated train need not be equally
// long.
void install_first_group_controllers(const trainplugin::LegacyConsist& consist, simulation::Train& train,
                                     std::size_t cars) {
  for (std::size_t i = 0; i < cars && i < train.cars().size(); ++i)
    if (consist.unit_flag(i)) train.set_controller(i, consist.make_first_group_controller(i));
}

}  // namespace

bool any_dll_car(const std::vector<DllCar>& cars) {
  return std::any_of(cars.begin(), cars.end(), is_dll_car);
}

// Cars without a DLL or a definition get an entry too, so the consist's unit indexes agree with
// the cars' indexes.
std::vector<trainplugin::LegacyConsist::UnitInfo> legacy_unit_infos(const std::vector<DllCar>& cars) {
  std::vector<trainplugin::LegacyConsist::UnitInfo> infos;
  infos.reserve(cars.size());
  for (const DllCar& car : cars) infos.push_back({car.definition, car_file_path(car), car.uid, car.id});
  return infos;
}

// Returns the folder that libraries are extracted to, or an empty path with the reason in error.
// The name carries the effective user id, as in "tarvelo-1000".
std::filesystem::path legacy_extract_folder(std::string& error) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    error = "temporary folder: " + ec.message();
    return {};
  }
  // The user's own folder: a shared one would let another user plant a library in it.
  const fs::path folder = temp / ("tarvelo-" + std::to_string(::geteuid()));
  // A folder left from an earlier run is no failure here; the check below decides whether it may
  // be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder.string() + ": " + std::error_code(errno, std::generic_category()).message();
    return {};
  }
  struct stat info {};
  // lstat() does not follow a link, so a link in the folder's place fails the directory test. The
  // mask turns away all rights of group and others: 0755 & 077 is 055 and is refused, 0700 gives 0
  // and passes.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    error = folder.string() + " is not a private folder";
    return {};
  }
  return folder;
}

// The first car whose file can be extracted decides, and the cars after it are not looked at. The
// result is empty when no car has such a file.
std::filesystem::path legacy_host_paths(const core::Vfs& vfs, const std::vector<DllCar>& cars,
                                        const std::filesystem::path& extract_folder) {
  for (const DllCar& car : cars) {
    if (!car.definition) continue;
    const core::VirtualPath path = car_file_path(car);
    const std::optional<fs::path> file = vfs.extract_to_file(path, extract_folder);
    if (!file) continue;
    // Four levels up from the file: /g/trains/trainset/x/y.eng gives /g. For a file from a pack
    // this would be a place above the extracted copy, so the pack's installation replaces it on
    // the next line.
    fs::path root = file->parent_path().parent_path().parent_path().parent_path();
    if (const std::optional<fs::path> installation = pack_installation(vfs, path)) root = *installation;
    for (const fs::path& folder : {root, root / "RTS"})
      if (has_rts_program(folder)) return folder;
    return root;
  }
  return {};
}

// Returns the running set, or null with the reason in message. Null with an empty message means
// that no car names a DLL. A message beside a running set lists the libraries that were refused.
std::unique_ptr<LegacyDlls> start_legacy_dlls(const core::Vfs& vfs, const std::vector<DllCar>& cars,
                                              simulation::Train& train, std::string& message,
                                              std::int32_t dll_mode, const core::VirtualPath& route_folder,
                                              bool apply_brakes, const fs::path& host) {
  message.clear();
  bool any = false;
  for (const DllCar& car : cars) any = any || is_dll_car(car);
  if (!any) return nullptr;
  std::vector<trainplugin::LegacyConsist::UnitInfo> infos = legacy_unit_infos(cars);
  const fs::path extract = legacy_extract_folder(message);
  if (extract.empty()) return nullptr;
  const fs::path rts = legacy_host_paths(vfs, cars, extract);
  std::string error;
  std::unique_ptr<trainplugin::LegacyConsist> consist =
      trainplugin::LegacyConsist::setup(vfs, extract, std::move(infos), rts, &error, host, route_folder);
  if (!consist) {
    message = error;
    return nullptr;
  }
  auto set = std::make_unique<LegacyDlls>();
  std::int64_t unit = -1;
  std::vector<std::size_t> installed;
  // The DLL cars get their controllers before the cab is entered. The first of them is the car to
  // enter, and installed remembers them all so that a failed enter can take them off again.
  for (std::size_t i = 0; i < cars.size() && i < train.cars().size(); ++i) {
    if (!consist->unit_flag(i)) continue;
    train.set_controller(i, consist->make_first_group_controller(i));
    installed.push_back(i);
    if (unit < 0) unit = static_cast<std::int64_t>(i);
  }
  const std::uint64_t entered = static_cast<std::uint64_t>(unit);
  const bool ok = apply_brakes ? consist->enter(entered, train, true, dll_mode)
                               : consist->send_enter(entered, train, true, dll_mode);
  if (!ok) {
    // The first line says why in short: the DLL's own failure when the host named one.
    std::string why = consist->host_status_text();
    if (!consist->last_dll_fault().empty()) why = short_dll_fault(consist->last_dll_fault());
    // TrainDlls::start() reads this form: it knows the failure by the "enter: " head and shows the
    // player the text up to the line end. Both must stay as they are.
    message = "enter: " + why + "\n" + consist->take_log();
    // Controllers that would never drive: the caller's own controller takes the train back.
    for (std::size_t i : installed) train.set_controller(i, nullptr);
    return nullptr;
  }
  for (const dllhost::LoadedDll& dll : consist->loaded_dlls())
    if (dll.status != 0) message += "refused: " + trainplugin::utf16_to_utf8(dll.name) + "\n";
  // The consist moves into the set first, because take_consist_log() does nothing without one.
  set->consist = std::move(consist);
  set->load_cab_keys(unit);
  set->take_consist_log();
  return set;
}

// Enters another DLL car of the set. A car without a DLL and the car already driven are refused
// before anything is changed.
bool LegacyDlls::switch_driven_car(std::uint64_t car, const simulation::Train& train, std::int32_t dll_mode) {
  if (!consist || !consist->unit_flag(car) || static_cast<std::int64_t>(car) == driven_unit()) return false;
  sync_switches();
  // The held switch and the drag belong to the cab being left. They are dropped before the request
  // goes out, and stay dropped if it fails.
  held_switch.reset();
  drag.reset();
  const bool ok = consist->send_enter(car, train, dll_mode < 0, dll_mode);
  // Taken before the result is looked at, so that the host's words about a failure are kept too.
  take_consist_log();
  if (!ok) return false;
  load_cab_keys(static_cast<std::int64_t>(car));
  return true;
}

// Gives the host a new list of trains, one list of cars for each train in the same order, the
// player's first. A car can get another index by this, so what is stored by unit is moved over to
// the new one.
bool LegacyDlls::relayout_trains(const core::Vfs& vfs, const std::vector<std::vector<DllCar>>& car_lists,
                                 const std::vector<simulation::Train*>& trains) {
  if (!consist || car_lists.empty() || car_lists.size() != trains.size() || !trains[0]) return false;
  std::vector<std::vector<trainplugin::LegacyConsist::UnitInfo>> groups;
  for (const std::vector<DllCar>& cars : car_lists) groups.push_back(legacy_unit_infos(cars));
  // Read before the layout goes out, since driven_unit() answers with the new index afterwards.
  const std::int64_t old_unit = driven_unit();
  const std::vector<const simulation::Train*> sent(trains.begin(), trains.end());
  const bool ok = consist->send_layout(vfs, std::move(groups), sent);
  take_consist_log();
  if (!ok) return false;
  const std::int64_t new_unit = driven_unit();
  // A switch held in the driven cab goes on being held under the new index; one held elsewhere is
  // let go. The drag below is treated alike.
  if (held_switch && held_switch->unit == old_unit)
    held_switch->unit = new_unit;
  else
    held_switch.reset();
  if (drag && drag->unit == old_unit)
    drag->unit = new_unit;
  else
    drag.reset();
  // The key holds the unit in its upper 32 bits and the switch in its lower ones. When the driven
  // car moves from unit 2 to 4, switch 5 goes from 0x200000005 to 0x400000005. Entries of other
  // units are left out.
  std::map<std::uint64_t, std::uint8_t> kept;
  for (const auto& [key, direction] : switch_directions)
    if (static_cast<std::int64_t>(key >> 32) == old_unit)
      kept[(static_cast<std::uint64_t>(new_unit) << 32) | (key & 0xFFFFFFFFu)] = direction;
  switch_directions = std::move(kept);
  // The first train is the viewer's to change; its DLL cars get the new controllers.
  install_first_group_controllers(*consist, *trains[0], car_lists[0].size());
  // The cab keys are loaded again only when the driven car lies in the first train, whose cars
  // open the numbering.
  if (new_unit >= 0 && static_cast<std::size_t>(new_unit) < car_lists[0].size()) load_cab_keys(new_unit);
  return true;
}

}  // namespace tarvelo::viewer
